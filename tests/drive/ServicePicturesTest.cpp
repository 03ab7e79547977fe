// Draws the pictures of the fault history and real-time data windows for the
// documentation: VELMORA_WRITE_DOCS_PICTURES=1 writes docs/fault-history.png,
// docs/real-time-data.png (English) and their -zh and -zht twins (Simplified and Traditional Chinese)
// into the source tree.
#include "drive/DlgParamRealData.h"
#include "drive/DlgSoftWarning.h"
#include "shell/core/SysParam.h"
#include "tests/drive/ServiceFixture.h"
#include "tests/support/DocsPictureLanguages.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QTest>

namespace {

class ServicePictures : public ServiceFixture {
protected:
    // The program's tables in the language's database.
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

    void FaultHistory(const QString& file)
    {
        CDlgSoftWarning dlg;
        QSignalSpy read(&dlg.Controller(), &CFaultHistoryController::HistoryRead);
        dlg.show();
        ASSERT_TRUE(Wait(read));
        Save(dlg, file);
        dlg.reject();
    }

    void RealData(const QString& file)
    {
        m_clock.Advance(61000);  // a minute after power-on
        CDlgParamRealData dlg;
        dlg.OnTimer();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.Monitor().IsRefreshing(); }, kWaitBoundMs));
        Save(dlg, file);
    }
};

TEST_F(ServicePictures, DocsPictures)
{
    if (qEnvironmentVariable("VELMORA_WRITE_DOCS_PICTURES") != QLatin1String("1"))
        GTEST_SKIP() << "set VELMORA_WRITE_DOCS_PICTURES=1 to write docs/fault-history*.png and docs/real-time-data*.png";
    m_clock.Advance(45000);
    m_model->RaiseFault(0x0602);  // a recent fault on top of the drive's history
    FaultHistory(QStringLiteral("fault-history.png"));
    RealData(QStringLiteral("real-time-data.png"));
    for (const DocsPictureLanguage& language : kDocsPictureLanguages) {
        if (language.suffix[0] == '\0')
            continue;  // drawn above, in the fixture's language
        LanguageScope scope(m_folder, QString::fromLatin1(language.name));
        LoadTables(language.database);
        FaultHistory(QStringLiteral("fault-history%1.png").arg(QLatin1String(language.suffix)));
        RealData(QStringLiteral("real-time-data%1.png").arg(QLatin1String(language.suffix)));
    }
    LoadTables("Servo_E.mdb");
}

}  // namespace
