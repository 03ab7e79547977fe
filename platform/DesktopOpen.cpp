#include "platform/DesktopOpen.h"

#include <QDesktopServices>
#include <QMutex>
#include <QUrl>

namespace desktop {

namespace {

QMutex g_mutex;
OpenHandler g_handler;  // guarded by g_mutex

}  // namespace

bool OpenFile(const QString& path)
{
    OpenHandler handler;
    {
        QMutexLocker lock(&g_mutex);
        handler = g_handler;
    }
    if (handler)
        return handler(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

OpenHandler SetOpenHandler(OpenHandler handler)
{
    QMutexLocker lock(&g_mutex);
    std::swap(g_handler, handler);
    return handler;
}

}  // namespace desktop
