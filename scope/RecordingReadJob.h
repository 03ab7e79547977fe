#pragma once
#include "scope/ScopeRecordingFile.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class CDriveWorker;

// Opening a recording on the view's worker: a file of millions of rows takes
// seconds to read, which the window's thread must not spend. The job reads
// the file and hands it over whole; the view decides what of it to show. Both
// oscilloscopes use it: the new one's recording by default, the old one's
// files through a reader of their own.
class CRecordingReadJob : public QObject {
    Q_OBJECT
public:
    using ProgressFn = std::function<void(int percent)>;
    using StopFn = std::function<bool()>;
    // Reads the file at path (on the worker's thread), calling progress with
    // the share done now and then and giving up once stop() is true: an
    // invalid QVariant then, else what was read.
    using Reader = std::function<QVariant(const QString& path, const ProgressFn& progress, const StopFn& stop)>;

    // Reads a recording of the new oscilloscope: a ScopeRecordingRead (for a
    // compare file, dated false: its date is not looked at).
    explicit CRecordingReadJob(QString path, bool dated = true);
    CRecordingReadJob(QString path, Reader reader);
    // False when stopped before its end (nothing is handed over then).
    bool Run(const CDriveWorker& worker);
    const QString& Path() const { return m_strPath; }

signals:
    // The share of the file read, 0 .. 100.
    void Progress(int percent);
    // The file as read (the reader's value), once, at the end of a reading that was not stopped.
    void RecordingRead(const QVariant& read);

private:
    QString m_strPath;
    Reader m_reader;
};
