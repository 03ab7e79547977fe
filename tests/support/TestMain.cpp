#include <QApplication>
#include <clocale>
#include <gmock/gmock.h>

// Every test binary runs with a QApplication so widget and event-loop tests can
// share one main; the offscreen platform needs no display.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");  // as the program does: a decimal point in every file
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
