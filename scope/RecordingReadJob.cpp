#include "scope/RecordingReadJob.h"

#include "shell/core/DriveWorker.h"

#include <utility>

namespace {
const int kReadMetaType = qRegisterMetaType<ScopeRecordingRead>();
}  // namespace

CRecordingReadJob::CRecordingReadJob(QString path)
    : m_strPath(std::move(path))
{
}

bool CRecordingReadJob::Run(const CDriveWorker& worker)
{
    ScopeRecordingRead read = scopecsv::ReadRecordingFile(
        m_strPath, [this](int percent) { emit Progress(percent); }, [&worker] { return worker.StopRequested(); });
    if (read.stopped)
        return false;
    emit RecordingRead(read);
    return true;
}
