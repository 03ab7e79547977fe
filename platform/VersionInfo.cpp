/*
 * Supplies the program's FileVersion text, either from the compiled-in macro or from a test-set
 * record kept in one process-wide, mutex-guarded struct. The Simulate calls make reads use the
 * stored value or its absence, and ResetFileVersion goes back to the macro. GetFileVersionString
 * copies the chosen value under the lock and writes the caller's string only when that value is
 * present and non-empty.
 */
#include "platform/VersionInfo.h"

#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace version {

namespace {

std::optional<QString> CompiledRecord()
{
#ifdef VELMORA_FILE_VERSION
    return QStringLiteral(VELMORA_FILE_VERSION);
#else
    return std::nullopt;
#endif
}

struct Record {
    QMutex mutex;
    bool simulated = false;         // guarded by mutex
    std::optional<QString> value;   // guarded by mutex; nullopt = no record
};

Record& TheRecord()
{
    static Record record;
    return record;
}

}  // namespace

bool GetFileVersionString(QString& text)
{
    std::optional<QString> value;
    {
        Record& r = TheRecord();
        QMutexLocker lock(&r.mutex);
        value = r.simulated ? r.value : CompiledRecord();
    }
    if (value && !value->isEmpty())
        text = *value;
    // Returns true on every path, including when there is no record.
    return true;
}

void SimulateMissingFileVersion()
{
    Record& r = TheRecord();
    QMutexLocker lock(&r.mutex);
    r.simulated = true;
    r.value.reset();
}

void SimulateFileVersion(const QString& value)
{
    Record& r = TheRecord();
    QMutexLocker lock(&r.mutex);
    r.simulated = true;
    r.value = value;
}

void ResetFileVersion()
{
    Record& r = TheRecord();
    QMutexLocker lock(&r.mutex);
    r.simulated = false;
    r.value.reset();
}

}  // namespace version
