// Draws the universal cam designer and its function-code dialog for the
// documentation: VELMORA_WRITE_DOCS_PICTURES=1 writes docs/uniecam.png and
// docs/ecam-funccodes.png (English) and their "-zh" and "-zht" twins (Simplified and Traditional
// Chinese) into the source tree.
#include "ecam/ECamFuncSetDlg.h"
#include "ecam/UniECamFrame.h"
#include "ecam/UniECamView.h"

#include "controls/MyListCtrl.h"
#include "tests/support/DocsPictureLanguages.h"
#include "shell/core/VelmoraApp.h"

#include "ecam/CamPointGrid.h"
#include "ecam/EnterNotifyEdit.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each language's designer frame is resized to this before it is grabbed; the function-code dialog
// keeps its own size.
constexpr int kPictureWidth = 1100;
constexpr int kPictureHeight = 700;

// A rise, dwell and return over 360 master units, with the lines and quintics
// a designer would use.
void LoadProfile(CUniECamView& view)
{
    // The length is entered through the edit and its Enter handler, as a typed value would be,
    // before the points are set; the last point sits at this same 360.
    view.m_editMasterLength->setText(QStringLiteral("360"));
    view.OnEditEnter(CUniECamView::IDC_MASTER_LEN);
    view.m_cam.SetPoints({{0, 0, 0, kCamQuintic},
                          {120, 100, 0, kCamLinear},
                          {180, 100, 0, kCamQuintic},
                          {240, 40, -1.2, kCamQuintic},
                          {300, 0, 0, kCamLinear},
                          {360, 0, 0, kCamQuintic}});
    view.m_editUnit->setText(QStringLiteral("mm"));
    view.OnEditEnter(CUniECamView::IDC_UNIT);
    view.m_editSlavePulses->setText(QStringLiteral("131072"));
    view.m_editSlaveUnits->setText(QStringLiteral("10"));
    view.m_editMasterPulses->setText(QStringLiteral("10000"));
    view.m_editMasterUnits->setText(QStringLiteral("360"));
    // Curves are recomputed and the grid filled only once every field and point is in place, and
    // AutoScale runs last so each of the three curve controls fits what was just computed.
    view.RecomputeCurves();
    view.FillPointGrid();
    for (CCamCurveCtrl* curve : {view.m_wndPosCurve, view.m_wndVelCurve, view.m_wndAccCurve})
        curve->AutoScale();
}

TEST(EcamPictures, UniversalCamDesigner)
{
    // Unless the variable is exactly "1" the test skips, so an ordinary test run writes nothing
    // into the source tree.
    if (qEnvironmentVariable("VELMORA_WRITE_DOCS_PICTURES") != QLatin1String("1"))
        GTEST_SKIP() << "set VELMORA_WRITE_DOCS_PICTURES=1 to write docs/uniecam*.png";
    ProgramFolder folder;
    ASSERT_TRUE(folder.IsValid());
    // An unset VELMORA_SOURCE_DIR yields an empty string, which leaves "/docs/" as the folder.
    const QString docs = qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/docs/");
    CSysParam& sys = theApp.m_SysParam;
    for (const DocsPictureLanguage& picture : kDocsPictureLanguages) {
        // The frame and dialog are built inside this scope, after the language is switched, so
        // each pass draws them in that language.
        LanguageScope language(folder, QString::fromLatin1(picture.name));
        const QString suffix = QString::fromLatin1(picture.suffix);
        CUniECamFrame frame;
        frame.resize(kPictureWidth, kPictureHeight);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        LoadProfile(*frame.GetActiveView());
        // Pending events run after the profile is loaded so the grab shows the curves and grid as
        // painted.
        QCoreApplication::processEvents();
        EXPECT_TRUE(frame.grab().save(docs + QStringLiteral("uniecam") + suffix + QStringLiteral(".png")));

        // The function codes as the parameter table of that language names them.
        sys.m_strDataDir = folder.File(QStringLiteral("data/"));
        sys.m_strDSN = QString::fromLatin1(picture.database);
        // The database named for this language supplies the parameter names the dialog lists; 1 is
        // the success value asserted here.
        ASSERT_EQ(sys.OpenAndLoadDatabase(), 1);
        CECamFuncSetDlg dialog;
        // Rows 0, 2, 4 and so on are checked and the rest left unchecked, so both states appear in
        // the picture.
        for (int row = 0; row < dialog.m_listParams->GetItemCount(); row += 2)
            dialog.m_listParams->SetCheck(row, true);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog.grab().save(docs + QStringLiteral("ecam-funccodes") + suffix + QStringLiteral(".png")));
        dialog.close();
        // The recordset, database and loaded lists are closed and cleared so the next language's
        // load starts from an empty parameter table.
        sys.m_Recordset.Close();
        sys.m_Database.Close();
        sys.m_strDSN.clear();
        sys.m_arrParams.clear();
        sys.m_arrGroups.clear();
        sys.m_arrCustoms.clear();
    }
}

}  // namespace
