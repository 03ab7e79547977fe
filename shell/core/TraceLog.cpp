/*
 * Formats each message into the shared buffer under the lock, then appends it as one line, with an
 * optional timestamp, to the file that SetFile placed in the program folder.
 */
#include "shell/core/TraceLog.h"

#include "platform/ProgramDir.h"

#include <QDateTime>
#include <QFile>
#include <cstdarg>
#include <cstdio>

void CTraceLog::SetFile(const QString& fileName)
{
    m_bEnabled = 1;
    m_strPath = paths::ProgramDir() + fileName;
}

int CTraceLog::Write(const char* format, ...)
{
    // The path check comes first, so a log never given a file returns 0 even while disabled.
    if (m_strPath.isEmpty())
        return 0;
    if (!m_bEnabled)
        return 1;
    if (!format)
        return 0;

    QMutexLocker lock(&m_lock);
    va_list args;
    va_start(args, format);
    std::vsnprintf(m_szBuffer, sizeof m_szBuffer, format, args);  // cuts at kMaxMessage
    va_end(args);

    QFile file(m_strPath);
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return 0;
    QByteArray line;
    if (m_bTimestamp)
        line += QDateTime::currentDateTime().toString(QStringLiteral("MM/dd/yyyy HH:mm:ss")).toLatin1() + " : ";
    line += m_szBuffer;
    line += '\n';
    file.write(line);
    return 1;
}
