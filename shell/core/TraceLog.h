#pragma once
#include <QMutex>
#include <QString>

// The developer trace "Velmora_Sys.log": printf-style lines, each opened,
// appended and closed under the log's own lock so any thread may write.
class CTraceLog {
public:
    static constexpr int kMaxMessage = 2999;  // longer messages are cut

    CTraceLog() = default;

    // Enables the log and points it at `fileName` in the program folder.
    void SetFile(const QString& fileName);
    void SetEnabled(int enabled) { m_bEnabled = enabled; }
    void SetTimestamp(int timestamp) { m_bTimestamp = timestamp; }
    QString Path() const { return m_strPath; }

    // Returns 0 without a path or a format, 1 without writing while disabled,
    // else 1 when the line was written and 0 when the file cannot be opened.
    int Write(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    char m_szBuffer[kMaxMessage + 1] = {};  // guarded by m_lock
    QString m_strPath;
    QMutex m_lock;
    int m_bEnabled = 0;
    int m_bTimestamp = 0;
};

extern CTraceLog g_TraceLog;
