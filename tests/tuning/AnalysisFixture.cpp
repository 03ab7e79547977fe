#include "tests/tuning/AnalysisFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

bool AnalysisFixture::SpinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}
