/*
 * Puts test hooks into the save and file-open paths. ScopedSaveFault installs a safesave hook that
 * fails one step after a number of passing calls, counting in a State the hook keeps alive by its
 * own copy. ScopedFifoSwap hooks regularfile's open to replace the file with a named pipe, while a
 * thread keeps letting go any reader blocked on that pipe. Each destructor removes its hook.
 */
#include "tests/support/FileFaults.h"

#include "platform/RegularFile.h"

#include <QFile>

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ScopedSaveFault::ScopedSaveFault(safesave::Step step, int error, int passing)
{
    safesave::SetFaultHook([state = m_state, step, error, passing](safesave::Step asked, const QString&) {
        // fetch_add returns the count before this call: with passing 2, calls 0 and 1 get 0 and
        // the third gets error.
        if (asked != step || state->calls.fetch_add(1) < passing)
            return 0;
        ++state->hits;
        return error;
    });
}

ScopedSaveFault::~ScopedSaveFault()
{
    safesave::SetFaultHook({});
}

ScopedFifoSwap::ScopedFifoSwap(const QString& path) : m_path(path)
{
    regularfile::SetBeforeOpenHook([this](const QString& opened) {
        if (opened != m_path || m_swapped.load())
            return;
        const QByteArray name = QFile::encodeName(m_path);
        const QByteArray pipe = name + ".swap";
        ::unlink(pipe.constData());
        // The pipe is made under a side name and renamed over the file, so the path never goes
        // missing in between.
        if (::mkfifo(pipe.constData(), 0600) == 0 && ::rename(pipe.constData(), name.constData()) == 0)
            m_swapped = true;
    });
    m_releaser = std::thread([this] { Release(); });
}

ScopedFifoSwap::~ScopedFifoSwap()
{
    regularfile::SetBeforeOpenHook({});
    m_stop = true;
    // The hook is removed before the thread is joined, since both use this object.
    m_releaser.join();
}

void ScopedFifoSwap::Release()
{
    // A writer that opens without waiting succeeds only while a reader waits
    // in its open; closed at once, it lets that reader go with an empty pipe.
    const QByteArray name = QFile::encodeName(m_path);
    while (!m_stop.load()) {
        if (m_swapped.load()) {
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
