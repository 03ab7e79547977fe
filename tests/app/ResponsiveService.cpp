// The drive service windows in the responsiveness table.
#include "tests/app/DriveWindowsStayResponsive.h"

#include "shell/app/CommandTable.h"

namespace {

const ResponsiveCase kServiceCases[] = {
    {"RealTimeData",
     [](ResponsiveRun& run) {
         run.Step("open");
         run.Command(ID_PARA_REALDATA_DISPLAY);
         QWidget* window = run.FindWindow("CDlgParamRealData");
         ASSERT_TRUE(window);
         run.Step("monitor");
         run.Spin(3 * run.RequestBoundMs());
         run.Step("close");
         run.Close(window);
     }},
};

}  // namespace

INSTANTIATE_RESPONSIVE_CASES(Service, kServiceCases);
