/*
 * Runs a recording read on the view's worker. The bool constructor wraps
 * scopecsv::ReadRecordingFile as the Reader, and Run turns the reader's progress into signals,
 * polls the worker's stop flag and hands the result over once.
 */
#include "scope/RecordingReadJob.h"

#include "shell/core/DriveWorker.h"

#include <utility>

CRecordingReadJob::CRecordingReadJob(QString path, bool dated)
    : CRecordingReadJob(std::move(path), [dated](const QString& file, const ProgressFn& progress, const StopFn& stop) {
        const ScopeRecordingRead read = scopecsv::ReadRecordingFile(file, progress, stop, dated);
        // A stopped read becomes an invalid QVariant, which Run takes as nothing read.
        return read.stopped ? QVariant() : QVariant::fromValue(read);
    })
{
}

CRecordingReadJob::CRecordingReadJob(QString path, Reader reader)
    : m_strPath(std::move(path))
    , m_reader(std::move(reader))
{
}

bool CRecordingReadJob::Run(const CDriveWorker& worker)
{
    const QVariant read = m_reader(
        m_strPath, [this](int percent) { emit Progress(percent); }, [&worker] { return worker.StopRequested(); });
    // A stop asked after the reader returned still drops its value, so RecordingRead never follows
    // a stop.
    if (!read.isValid() || worker.StopRequested())
        return false;
    emit RecordingRead(read);
    return true;
}
