#include "platform/DesktopOpen.h"
#include "platform/UserPrompt.h"
#include "tests/support/ScriptedPrompts.h"

#include <QApplication>
#include <clocale>
#include <memory>
#include <gmock/gmock.h>

// Every test binary runs with a QApplication so widget and event-loop tests can
// share one main; the offscreen platform needs no display.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The built program folder and the source tree, unless the caller points elsewhere.
    if (qEnvironmentVariableIsEmpty("VELMORA_PROGRAM_DIR"))
        qputenv("VELMORA_PROGRAM_DIR", VELMORA_BUILD_PROGRAM_DIR);
    if (qEnvironmentVariableIsEmpty("VELMORA_SOURCE_DIR"))
        qputenv("VELMORA_SOURCE_DIR", VELMORA_SOURCE_TREE);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");  // as the program does: a decimal point in every file
    ::testing::InitGoogleMock(&argc, argv);
    // No test shows a real box: one it did not script fails it at once (a
    // test that shows Qt's own boxes installs the null handler itself).
    prompt::SetHandler(std::make_shared<UnscriptedPrompts>());
    // No test starts the desktop's browser: one that opens a file installs its own handler.
    desktop::SetOpenHandler([](const QString& path) {
        ADD_FAILURE() << "unexpected opening of " << qPrintable(path) << " on the desktop";
        return false;
    });
    return RUN_ALL_TESTS();
}
