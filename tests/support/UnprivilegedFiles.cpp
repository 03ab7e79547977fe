#include "tests/support/UnprivilegedFiles.h"

#include <sys/fsuid.h>
#include <unistd.h>

namespace {
constexpr unsigned kNobody = 65534;
}

UnprivilegedFiles::UnprivilegedFiles()
{
    if (geteuid() != 0)
        return;  // permissions already hold
    // The file-system ids are the thread's own: other threads keep their rights.
    setfsgid(kNobody);
    setfsuid(kNobody);
    // Asking with an invalid id changes nothing and returns the current one.
    m_dropped = setfsuid(static_cast<uid_t>(-1)) == kNobody;
    m_active = m_dropped;
}

UnprivilegedFiles::~UnprivilegedFiles()
{
    if (geteuid() != 0)
        return;
    setfsuid(0);
    setfsgid(0);
}
