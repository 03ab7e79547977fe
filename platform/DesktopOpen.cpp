#include "platform/DesktopOpen.h"

#include "platform/PlatformLog.h"

#include <QDesktopServices>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace desktop {

namespace {

QMutex g_mutex;
OpenHandler g_handler;  // guarded by g_mutex

// One run of the opener. It has no parent: a browser that the opener keeps in
// its foreground must outlive the window that asked (a destroyed QProcess
// kills its program), so the run deletes itself when the opener ends.
class OpenerRun : public QObject {
public:
    OpenerRun(const QString& opener, const QString& path, QObject* context, OpenDone done)
        : m_context(context)
        , m_done(std::move(done))
    {
        m_process.setProgram(opener);
        m_process.setArguments({path});
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        connect(&m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            if (code != 0 || status != QProcess::NormalExit)
                qCDebug(lcPlatform) << "the desktop's opener could not open the file, exit code" << code;
            Report(status == QProcess::NormalExit && code == 0);
            deleteLater();
        });
        connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;  // finished follows the others
            Report(false);
            deleteLater();
        });
        // Still running: the opener runs the browser it started in its foreground.
        QTimer::singleShot(kOpenerAnswerMs, this, [this] { Report(true); });
        m_process.start();
    }

private:
    void Report(bool opened)
    {
        if (!m_done)
            return;
        const OpenDone done = std::move(m_done);
        m_done = nullptr;
        if (m_context)
            done(opened);
    }

    QPointer<QObject> m_context;
    OpenDone m_done;
    QProcess m_process;
};

}  // namespace

void OpenFile(const QString& path, QObject* context, OpenDone done)
{
    OpenHandler handler;
    {
        QMutexLocker lock(&g_mutex);
        handler = g_handler;
    }
    if (handler) {
        const bool opened = handler(path);
        if (done)
            done(opened);
        return;
    }
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        // Another desktop: Qt's own way, which only says whether it asked.
        const bool opened = QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        if (done)
            done(opened);
        return;
    }
    new OpenerRun(opener, path, context, std::move(done));
}

OpenHandler SetOpenHandler(OpenHandler handler)
{
    QMutexLocker lock(&g_mutex);
    std::swap(g_handler, handler);
    return handler;
}

}  // namespace desktop
