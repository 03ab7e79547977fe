// Draws the pictures of the drive configuration windows for the
// documentation: VELMORA_WRITE_DOCS_PICTURES=1 writes docs/motor-parameters.png,
// docs/motor-parameters-new.png, docs/dido-assignment.png and
// docs/dido-select.png (English) and their -zh and -zht twins (Simplified and Traditional Chinese)
// into the source tree.
#include "drive/50PinDIDODlg.h"
#include "drive/50PinSelectDlg.h"
#include "drive/MtDlg.h"
#include "drive/NewMtDlg.h"
#include "controls/MyListCtrl.h"
#include "shell/core/LangText.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRunState.h"
#include "shell/core/SysParam.h"
#include "tests/drive/ServiceFixture.h"
#include "tests/support/DocsPictureLanguages.h"
#include "tools/drivesim/ConfigModel.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QTest>

namespace {

class ConfigPictures : public ServiceFixture {
protected:
    void LoadTables(const char* database)
    {
        Sys().m_Database.Close();
        Sys().m_strDSN = QString::fromLatin1(database);
        ASSERT_TRUE(Sys().OpenDatabase() && Sys().LoadParameters());
    }

    static void Save(QWidget& window, const QString& file)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();  // the layout follows the texts
        const QString docs = qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/docs/");
        EXPECT_TRUE(window.grab().save(docs + file)) << qPrintable(file);
    }

    // The dialog after reading a few ticked rows from the drive.
    void Motor(CMotorParamDlg& dlg, const QString& file)
    {
        QSignalSpy ended(&dlg.Controller(), &CMotorParamController::Ended);
        dlg.show();
        if (dlg.Controller().IsBusy()) {
            ASSERT_TRUE(Wait(ended));
        }
        for (int row = 0; row < 6; ++row)
            dlg.m_list->SetCheck(row, true);
        ScopedPrompts prompts;
        prompts.AllowUnexpected();
        const int before = ended.count();
        dlg.OnReadFromDrive();
        ASSERT_TRUE(Wait(ended, before + 1));
        Save(dlg, file);
    }

    void Pins(const QString& file)
    {
        C50PinDIDODlg dlg;
        QSignalSpy ended(&dlg.Controller(), &CPinAssignController::Ended);
        dlg.show();
        ASSERT_TRUE(Wait(ended));
        Save(dlg, file);
    }

    void Select(const QString& file)
    {
        const PinOptions options = CopyPinOptions(Sys().m_arrParams);
        C50PinDISelectDlg dlg(0, 14, options.inputFunctions, {1, 2, 15, 13}, nullptr);
        Save(dlg, file);
    }

    // The drive holds its motor's parameters in its registers already, as
    // after a read, so that the old dialog's fixed wait shows them too.
    void LoadMotor()
    {
        CDriveIo io(Sys());
        m_clock.Advance(drivesim::ConfigModel::kStoreMs);  // any command before has ended
        io.Read(0x0D04);
        ASSERT_TRUE(WriteParamUnlock(io));
        ASSERT_TRUE(io.Write(0x0D04, 2).ok);
        m_clock.Advance(drivesim::ConfigModel::kLoadMs);
        io.Read(0x0D04);
    }

    void All(const QString& suffix)
    {
        LoadMotor();
        {
            CMtDlg dlg;
            Motor(dlg, QStringLiteral("motor-parameters%1.png").arg(suffix));
        }
        LoadMotor();  // the old dialog's read does not wait for the drive
        {
            CNewMtDlg dlg;
            Motor(dlg, QStringLiteral("motor-parameters-new%1.png").arg(suffix));
        }
        Pins(QStringLiteral("dido-assignment%1.png").arg(suffix));
        Select(QStringLiteral("dido-select%1.png").arg(suffix));
    }
};

TEST_F(ConfigPictures, DocsPictures)
{
    if (qEnvironmentVariable("VELMORA_WRITE_DOCS_PICTURES") != QLatin1String("1"))
        GTEST_SKIP() << "set VELMORA_WRITE_DOCS_PICTURES=1 to write docs/motor-parameters*.png and docs/dido-*.png";
    All(QString());
    for (const DocsPictureLanguage& language : kDocsPictureLanguages) {
        if (language.suffix[0] == '\0')
            continue;  // drawn above, in the fixture's language
        LanguageScope scope(m_folder, QString::fromLatin1(language.name));
        LoadTables(language.database);
        All(QString::fromLatin1(language.suffix));
    }
    LoadTables("Servo_E.mdb");
}

}  // namespace
