// Draws the pictures of the main window for the documentation:
// VELMORA_WRITE_DOCS_PICTURES=1 writes docs/main-window.png (English),
// docs/main-window-zh.png (Simplified Chinese) and docs/main-window-zht.png
// (Traditional Chinese) into the source tree.
#include "shell/app/CommandTable.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/support/DocsPictureLanguages.h"
#include "shell/app/ProgramWindows.h"
#include "shell/app/WindowRegistry.h"

#include <QPixmap>
#include <QTest>

namespace {

constexpr int kPictureWidth = 1100;   // wide enough for the toolbar and all status panes
constexpr int kPictureHeight = 620;

TEST_F(MainFrameTest, DocsPictures)
{
    if (qEnvironmentVariable("VELMORA_WRITE_DOCS_PICTURES") != QLatin1String("1"))
        GTEST_SKIP() << "set VELMORA_WRITE_DOCS_PICTURES=1 to write docs/main-window*.png";
    // The program as it stands: the windows built so far, with the parameter
    // editor open as at start-up.
    CWindowRegistry::Instance().Clear();
    RegisterProgramWindows();
    Sim().SetRegister(0x0101, 0x0215);
    Sim().SetRegister32(0x0002, 0, 0);  // H0002 is a 32-bit parameter in the shipped tables
    CMainFrame& frame = Frame();
    frame.resize(kPictureWidth, kPictureHeight);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.ExecuteCommand(ID_PARA_EDIT);

    const QString docs = qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/docs/");
    for (const DocsPictureLanguage& language : kDocsPictureLanguages) {
        frame.SwitchLanguage(QString::fromLatin1(language.name));
        Poll();
        QCoreApplication::processEvents();  // lets the layout follow the new texts
        const QString file = docs + QStringLiteral("main-window%1.png").arg(QLatin1String(language.suffix));
        EXPECT_TRUE(frame.grab().save(file)) << qPrintable(file);
    }
}

}  // namespace
