#pragma once
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// Paths that name no regular file, offered to an Open command as a user
// could: a named pipe (FIFO), a character device (a link to /dev/null), a
// socket and a folder, each named "<kind>.<extension>" so that the command's
// own look at the extension lets it through.
//
// The pipe is watched while the object lives: a reader that opens it (which
// waits until a writer comes) is let go at once with an empty pipe, and
// FifoOpened() tells that it happened, so a command that opens the pipe
// fails its test instead of hanging it.
class SpecialFiles {
public:
    explicit SpecialFiles(const QString& extension);
    ~SpecialFiles();
    SpecialFiles(const SpecialFiles&) = delete;
    SpecialFiles& operator=(const SpecialFiles&) = delete;

    struct Entry {
        const char* kind;  // "FIFO", "character device", "socket", "folder"
        QString path;
        // The start of the English refusal of this path: "<path> is a named
        // pipe (FIFO), not a file."
        QString Refusal() const;
    };
    // Every kind, in the order above; an entry the system did not let the
    // test make is left out (Missing() names it).
    const std::vector<Entry>& All() const { return m_entries; }
    QString Fifo() const { return m_fifo; }
    // The kinds that could not be made here.
    QStringList Missing() const { return m_missing; }
    // A reader opened the pipe since the object was made.
    bool FifoOpened() const { return m_fifoOpened.load(); }

private:
    void Watch();

    QTemporaryDir m_dir;
    QString m_fifo;
    std::vector<Entry> m_entries;
    QStringList m_missing;
    int m_socket = -1;
    std::atomic<bool> m_fifoOpened{false};
    std::atomic<bool> m_stop{false};
    std::thread m_watcher;
};
