#pragma once
#include "scope/ScopeRecordingFile.h"

#include <QObject>
#include <QString>

class CDriveWorker;

// Opening a recording on the view's worker: a file of millions of rows takes
// seconds to read, which the window's thread must not spend. The job reads
// the file and hands it over whole; the view decides what of it to show.
class CRecordingReadJob : public QObject {
    Q_OBJECT
public:
    explicit CRecordingReadJob(QString path);
    // False when stopped before its end (nothing is handed over then).
    bool Run(const CDriveWorker& worker);
    const QString& Path() const { return m_strPath; }

signals:
    // The share of the file read, 0 .. 100.
    void Progress(int percent);
    // The file as read, once, at the end of a reading that was not stopped.
    void RecordingRead(const ScopeRecordingRead& read);

private:
    QString m_strPath;
};
