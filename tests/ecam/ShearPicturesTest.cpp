// Draws the shear designers and their dialogs for the documentation:
// VELMORA_WRITE_DOCS_PICTURES=1 writes docs/feijian.png, docs/zhuijian.png,
// the settings dialogs docs/shear-{order,wheel,mark,cutter,machine}.png and
// the I/O assignment docs/shear-io.png (English) and their "-zh" and "-zht" twins
// (Simplified and Traditional Chinese) into the source tree.
#include "controls/ImageButton.h"
#include "tests/support/DocsPictureLanguages.h"
#include "ecam/CurveWnd.h"
#include "ecam/FJIOputDlg.h"
#include "ecam/FeiJianFrame.h"
#include "ecam/FeiJianView.h"
#include "ecam/ShearSettingsDlg.h"
#include "ecam/ZhuiJianFrame.h"
#include "ecam/ZhuiJianView.h"
#include "shell/core/VelmoraApp.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kPictureWidth = 1270;
constexpr int kPictureHeight = 660;

void Set(const char* code, int value)
{
    for (CParamRecord& r : theApp.m_SysParam.m_arrParams)
        if (r.m_strNum == QLatin1String(code))
            r.m_nCurValue = value;
}

// The machines as the manual describes them: a two-knife cutter in a long
// order, and a chasing shear with its high-speed return; the I/O of a shear line.
void SetMachines()
{
    for (const auto& [code, value] : std::initializer_list<std::pair<const char*, int>>{
             {"H1306", 600},     {"H1316", 1200000}, {"H1400", 600000}, {"H1402", 1},   {"H1403", 1},
             {"H1404", 6000},    {"H1405", 1800},    {"H1406", 2},      {"H1500", 50000}, {"H1502", 1},
             {"H1503", 1},       {"H1504", 2000000}, {"H1506", 100},    {"H1507", 50},  {"H1509", 0},
             {"H1510", 100},     {"H1513", 1},       {"H1514", 3000},   {"H1515", 100}})
        Set(code, value);
    const int di[10] = {1, 2, 36, 35, 33, 34, 32, 18, 19, 45};
    const int dout[8] = {1, 21, 22, 23, 19, 20, 11, 9};
    for (int i = 0; i < 10; ++i) {
        Set(qPrintable(QStringLiteral("H03%1").arg(2 + 2 * i, 2, 10, QLatin1Char('0'))), di[i]);
        Set(qPrintable(QStringLiteral("H03%1").arg(3 + 2 * i, 2, 10, QLatin1Char('0'))), 1);
    }
    for (int i = 0; i < 8; ++i) {
        Set(qPrintable(QStringLiteral("H04%1").arg(2 * i, 2, 10, QLatin1Char('0'))), dout[i]);
        Set(qPrintable(QStringLiteral("H04%1").arg(1 + 2 * i, 2, 10, QLatin1Char('0'))), 1);
    }
}

// The monitor on, the simulation running: cam enabled and engaged, in the synchronous zone.
void ShowRunningLine(CShearView& view)
{
    view.m_btnSimulate->SetCheck(1);
    view.m_btnMonitor->SetCheck(1);
    sheario::IoValues values = sheario::ValuesOf(view.m_io);
    values.generation = 1;
    values.diStates = 0x0005;  // DI1 servo enable, DI3 cam enable
    values.doStates = 0x0007;  // DO1 ready, DO2 cam engaged, DO3 synchronous zone
    view.OnIoMonitorData(values);
}

template <class Frame>
void Draw(Frame& frame, const QString& path, int cursorX)
{
    frame.resize(kPictureWidth, kPictureHeight);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    CShearView& view = *frame.GetActiveView();
    // The monitor's own reports (monitoring off at opening) end before the picture's values.
    view.StopDriveWork();
    QCoreApplication::processEvents();
    ShowRunningLine(view);
    view.m_curveWnd->m_bShowCursor = 1;
    view.m_curveWnd->m_ptCursor = QPoint(cursorX, 140);
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame.grab().save(path)) << qPrintable(path);
}

template <class Dialog>
void DrawSettings(const QString& path)
{
    Dialog dialog(nullptr);
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(path)) << qPrintable(path);
}

TEST(ShearPictures, DesignersAndDialogs)
{
    if (qEnvironmentVariable("VELMORA_WRITE_DOCS_PICTURES") != QLatin1String("1"))
        GTEST_SKIP() << "set VELMORA_WRITE_DOCS_PICTURES=1 to write docs/feijian*.png and the others";
    ScopedPrompts prompts;  // a box would fail the test, never wait for an answer
    ProgramFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const QString docs = qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/docs/");
    CSysParam& sys = theApp.m_SysParam;
    for (const DocsPictureLanguage& picture : kDocsPictureLanguages) {
        LanguageScope language(folder, QString::fromLatin1(picture.name));
        const QString suffix = QString::fromLatin1(picture.suffix) + QStringLiteral(".png");
        sys.m_strDataDir = folder.File(QStringLiteral("data/"));
        sys.m_strDSN = QString::fromLatin1(picture.database);
        ASSERT_EQ(sys.OpenAndLoadDatabase(), 1);
        SetMachines();
        {
            CFeiJianFrame frame;
            Draw(frame, docs + QStringLiteral("feijian") + suffix, 260);
        }
        Set("H1316", 4000000);  // the return needs 3320 mm of material
        {
            CZhuiJianFrame frame;
            Draw(frame, docs + QStringLiteral("zhuijian") + suffix, 330);
        }
        DrawSettings<CFJOrderDlg>(docs + QStringLiteral("shear-order") + suffix);
        DrawSettings<CFJcclsetDlg>(docs + QStringLiteral("shear-wheel") + suffix);
        DrawSettings<CFJsbjsetDlg>(docs + QStringLiteral("shear-mark") + suffix);
        DrawSettings<CFJcdsetDlg>(docs + QStringLiteral("shear-cutter") + suffix);
        DrawSettings<CZhuiJianMacSet>(docs + QStringLiteral("shear-machine") + suffix);
        {
            CFJIOputDlg dialog(nullptr);  // not connected: the table's assignment, no read
            dialog.OnInitDialog();
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            QCoreApplication::processEvents();
            EXPECT_TRUE(dialog.grab().save(docs + QStringLiteral("shear-io") + suffix));
        }
        sys.m_Recordset.Close();
        sys.m_Database.Close();
        sys.m_strDSN.clear();
        sys.m_arrParams.clear();
        sys.m_arrGroups.clear();
        sys.m_arrCustoms.clear();
    }
}

}  // namespace
