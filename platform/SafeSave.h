#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>

// The one way a user's file or a settings file is saved. The new contents go
// into a temporary file beside the target; every write is checked, the file
// is flushed to the disk (fsync) and closed, each step checked too, and only
// then is the temporary renamed over the target. Any failure removes the
// temporary and leaves the earlier file byte for byte as it was.
//
// The system's own calls are used, each checked: a buffered writer may
// report a save that a full disk cut short (QSaveFile does so for small
// files), which would empty the earlier file and call that a save.
//
// A target that is no regular file (a named pipe, a device, a folder, a
// socket) is refused: it is never opened, so a pipe cannot hold up the save
// or end the program with a broken pipe. A symbolic link is followed: the
// file it names is replaced, the link stays.
namespace safesave {

// The step that failed.
enum class Step {
    None,
    NotAFile,      // the target is a folder, a pipe, a device or a socket
    FileReadOnly,  // the target may not be written (error: the system's reason)
    Create,        // the temporary could not be made in the target's folder
    Write,
    Sync,          // flushing to the disk
    Close,
    Rename,        // putting the temporary in the target's place
};

struct Failure {
    Step step = Step::None;
    int error = 0;  // errno of the failed call; 0 for NotAFile
    explicit operator bool() const { return step != Step::None; }
};

// A save in progress. Write to it as to any device (it is opened write-only
// and unbuffered: every write reaches the system at once and is checked);
// Commit() puts the file in place. Destroyed without a successful Commit(),
// it removes its temporary and the target stays as it was.
class CSafeFile : public QIODevice {
public:
    explicit CSafeFile(const QString& path);
    ~CSafeFile() override;
    CSafeFile(const CSafeFile&) = delete;
    CSafeFile& operator=(const CSafeFile&) = delete;

    // Makes the temporary beside the target. False (Failed() says why) when
    // the target is no regular file, may not be written, or its folder takes
    // no new file.
    bool Open();
    // Flushes, closes and renames over the target. False (Failed() says
    // why) when any write so far failed or any of these steps fails; the
    // temporary is gone then and the target is as it was. A writer that
    // says it did not write everything passes written = false: nothing is
    // replaced then either.
    bool Commit(bool written = true);
    // Drops the temporary; the target stays as it was.
    void Discard();

    Failure Failed() const { return m_failure; }
    const QString& Path() const { return m_strPath; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool Fail(Step step, int error);
    void RemoveTemporary();

    QString m_strPath;    // the target as the caller named it
    QByteArray m_target;  // the file that is replaced (a link followed), encoded
    QByteArray m_temp;    // the temporary, encoded; empty when there is none
    int m_fd = -1;
    Failure m_failure;
};

// Saves bytes as path in one go, as above. False (with *failure set) when
// the earlier file was kept.
bool WriteFile(const QString& path, const QByteArray& bytes, Failure* failure = nullptr);

// For tests: asked before each step of every save (Write before each write
// call) with the target's path; a non-zero errno makes that step fail with
// it, as a full disk or a read-only folder would. An empty hook removes it.
using FaultHook = std::function<int(Step step, const QString& path)>;
void SetFaultHook(FaultHook hook);

}  // namespace safesave
