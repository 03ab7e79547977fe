// velmora-drivesim: a simulated drive on a pseudo-terminal, for running the
// program without hardware. Prints "PTY <slave path>" once it serves, then
// serves until SIGINT or SIGTERM.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/drivesim/DriveModels.h"
#include "tools/drivesim/DriveSimulator.h"
#include "tools/drivesim/LineTiming.h"

namespace {

constexpr time_t kLogClearSeconds = 60;
// How often a drive with a link looks whether another one has taken it over.
constexpr time_t kLinkLookSeconds = 1;

const char kUsage[] =
    "Usage: velmora-drivesim [options]\n"
    "A simulated servo drive (Modbus RTU slave) on a pseudo-terminal.\n"
    "\n"
    "  --slave N          slave address, 1..247 (default 1)\n"
    "  --baud N           baud rate the port must be opened with (default 57600)\n"
    "  --protocol 8-N-2   frame format: parity from the 3rd character (N, O, E),\n"
    "                     stop bits from the 5th (1 or 2) (default 8-N-2)\n"
    "  --generation G     old or new drive (default new)\n"
    "  --pace             answer at the speed of a real line of that baud rate\n"
    "  --params PATH      set the registers of a parameter table (TSV) to their defaults\n"
    "  --link PATH        make PATH a symbolic link to the pty while serving; a link\n"
    "                     another simulator still serves is left alone and this\n"
    "                     one does not start\n"
    "  --take-over        take the link from a simulator that still serves it (a\n"
    "                     restart of the drive while the program keeps the port);\n"
    "                     the simulator taken over ends within a second\n"
    "  --help             show this text\n"
    "\n"
    "Prints \"PTY <path>\" when ready; SIGINT or SIGTERM ends it.\n";

bool ParseInt(const char* text, long min, long max, long* out)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < min || value > max)
        return false;
    *out = value;
    return true;
}

int UsageError(const std::string& what)
{
    std::fprintf(stderr, "velmora-drivesim: %s\n%s", what.c_str(), kUsage);
    return 2;
}

// Points `link` at `target`, replacing an older symbolic link but never a
// real file. Returns false with *error on failure.
bool MakeLink(const std::string& link, const std::string& target, std::string* error)
{
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            *error = link + " exists and is not a symbolic link";
            return false;
        }
        if (unlink(link.c_str()) != 0) {
            *error = link + ": " + std::strerror(errno);
            return false;
        }
    }
    if (symlink(target.c_str(), link.c_str()) != 0) {
        *error = link + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string LinkTarget(const std::string& link)
{
    char buf[4096];
    const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    if (n < 0)
        return std::string();
    buf[n] = '\0';
    return buf;
}

// Removes the link at exit unless something else has replaced it meanwhile.
void RemoveLink(const std::string& link, const std::string& target)
{
    if (LinkTarget(link) == target)
        unlink(link.c_str());
}

// Who serves a link: the simulator that made it keeps "<link>.owner" locked
// (flock) while it runs, naming its process and its pty. The lock ends with
// the process, however it ends, so a crashed simulator's link is free again.
std::string OwnerPath(const std::string& link)
{
    return link + ".owner";
}

// The process of a live simulator the link still points at; 0 when none
// (no note, its writer gone, or the link moved on to another pty since).
long LiveOwner(const std::string& link)
{
    const int fd = open(OwnerPath(link).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    long pid = 0;
    if (flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        char note[4200] = {};
        const ssize_t n = read(fd, note, sizeof note - 1);
        const char* newline = n > 0 ? std::strchr(note, '\n') : nullptr;
        if (newline && LinkTarget(link) == std::string(newline + 1, std::strcspn(newline + 1, "\n")))
            pid = std::strtol(note, nullptr, 10);
    }
    close(fd);  // also ends a lock of its own
    return pid;
}

// Notes this process as the link's owner and keeps the note locked until the
// process ends. The note is written beside and renamed into place, so a
// simulator that is taken over keeps its lock on a note nobody finds any
// more. Returns the note's descriptor, or -1 with *error.
int ClaimLink(const std::string& link, const std::string& target, std::string* error)
{
    const std::string path = OwnerPath(link);
    const std::string fresh = path + "." + std::to_string(getpid());
    const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = fresh + ": " + std::strerror(errno);
        return -1;
    }
    const std::string note = std::to_string(getpid()) + "\n" + target + "\n";
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || write(fd, note.data(), note.size()) != ssize_t(note.size())
        || rename(fresh.c_str(), path.c_str()) != 0) {
        *error = path + ": " + std::strerror(errno);
        close(fd);
        unlink(fresh.c_str());
        return -1;
    }
    return fd;
}

// Removes the owner's note at exit when it is still this process's own.
void ReleaseLink(const std::string& link, int fd)
{
    struct stat mine {};
    struct stat there {};
    const std::string path = OwnerPath(link);
    if (fstat(fd, &mine) == 0 && stat(path.c_str(), &there) == 0 && mine.st_dev == there.st_dev
        && mine.st_ino == there.st_ino)
        unlink(path.c_str());
    close(fd);
}

}  // namespace

int main(int argc, char** argv)
{
    drivesim::Options options;
    std::string paramsPath;
    std::string linkPath;
    bool takeOver = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        long number = 0;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--pace") {
            options.pace = true;
        } else if (arg == "--take-over") {
            takeOver = true;
        } else if (!hasValue && (arg == "--slave" || arg == "--baud" || arg == "--protocol" ||
                                 arg == "--generation" || arg == "--params" || arg == "--link")) {
            return UsageError(arg + " needs a value");
        } else if (arg == "--slave") {
            if (!ParseInt(argv[++i], 1, 247, &number))
                return UsageError("bad slave address: " + std::string(argv[i]));
            options.slave = static_cast<uint8_t>(number);
        } else if (arg == "--baud") {
            if (!ParseInt(argv[++i], 1, 4000000, &number) || drivesim::SpeedConstant(static_cast<int>(number)) == B0)
                return UsageError("unsupported baud rate: " + std::string(argv[i]));
            options.baud = static_cast<int>(number);
        } else if (arg == "--protocol") {
            // The program's own rule: 'E' even, 'O' odd, else none; '1' one stop bit, else two.
            const std::string protocol = argv[++i];
            const char parity = protocol.size() > 2 ? protocol[2] : 'N';
            const char stop = protocol.size() > 4 ? protocol[4] : '2';
            options.parity = parity == 'E' ? 2 : parity == 'O' ? 1 : 0;
            options.stopBits = stop == '1' ? 1 : 2;
        } else if (arg == "--generation") {
            const std::string generation = argv[++i];
            if (generation == "old")
                options.generation = drivesim::Generation::Old;
            else if (generation == "new")
                options.generation = drivesim::Generation::New;
            else
                return UsageError("generation must be old or new: " + generation);
        } else if (arg == "--params") {
            paramsPath = argv[++i];
        } else if (arg == "--link") {
            linkPath = argv[++i];
        } else {
            return UsageError("unknown option: " + arg);
        }
    }

    // Block the stop signals before the serving thread exists, so it inherits
    // the mask and only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Before the drive starts: a second simulator must not cut a running
    // program off from the drive it connected to through the link.
    if (!linkPath.empty() && !takeOver) {
        if (const long owner = LiveOwner(linkPath)) {
            std::fprintf(stderr,
                         "velmora-drivesim: %s belongs to the simulated drive of process %ld, which still serves "
                         "it; end that one first, or restart the drive in its place with --take-over\n",
                         linkPath.c_str(), owner);
            return 1;
        }
    }

    drivesim::DriveSimulator sim(options);
    if (!paramsPath.empty()) {
        std::string error;
        if (!sim.LoadParameterTable(paramsPath, &error)) {
            std::fprintf(stderr, "velmora-drivesim: %s\n", error.c_str());
            return 1;
        }
    }
    // After the table's defaults: a model's own start values (a cam table and
    // its point count) describe this drive better than the factory defaults.
    drivesim::InstallDriveModels(sim);  // what the drive does when it is told something, as a real one does
    if (!sim.Start()) {
        std::fprintf(stderr, "velmora-drivesim: %s\n", sim.ErrorText().c_str());
        return 1;
    }
    const std::string slavePath = sim.SlavePath();
    int ownerFd = -1;
    if (!linkPath.empty()) {
        std::string error;
        ownerFd = ClaimLink(linkPath, slavePath, &error);
        if (ownerFd < 0 || !MakeLink(linkPath, slavePath, &error)) {
            std::fprintf(stderr, "velmora-drivesim: %s\n", error.c_str());
            if (ownerFd >= 0)
                ReleaseLink(linkPath, ownerFd);
            sim.Stop();
            return 1;
        }
    }
    std::printf("PTY %s\n", slavePath.c_str());
    std::fflush(stdout);

    // Nobody reads the request log here: clear it now and then, so that a
    // session of days beside the program does not grow without bound. A drive
    // whose link another simulator took over (a restart of the drive) ends:
    // the program that still holds its pty then finds its port gone, as with
    // a drive switched off, and its Connect reaches the new drive.
    const timespec lookPeriod{kLinkLookSeconds, 0};
    time_t sinceClear = 0;
    while (sigtimedwait(&stopSignals, nullptr, &lookPeriod) < 0) {
        if ((sinceClear += kLinkLookSeconds) >= kLogClearSeconds) {
            sim.ClearLog();
            sinceClear = 0;
        }
        if (!linkPath.empty() && LinkTarget(linkPath) != slavePath) {
            std::fprintf(stderr, "velmora-drivesim: another simulated drive took %s over; this one ends\n",
                         linkPath.c_str());
            break;
        }
    }
    sim.Stop();
    if (!linkPath.empty()) {
        RemoveLink(linkPath, slavePath);
        ReleaseLink(linkPath, ownerFd);
    }
    return 0;
}
