// velmora-drivesim: a simulated drive on a pseudo-terminal, for running the
// program without hardware. Prints "PTY <slave path>" once it serves, then
// serves until SIGINT or SIGTERM.
#include <signal.h>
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
    "  --link PATH        make PATH a symbolic link to the pty while serving\n"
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

// Removes the link at exit unless something else has replaced it meanwhile.
void RemoveLink(const std::string& link, const std::string& target)
{
    char buf[4096];
    const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    if (n < 0)
        return;
    buf[n] = '\0';
    if (target == buf)
        unlink(link.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    drivesim::Options options;
    std::string paramsPath;
    std::string linkPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        long number = 0;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--pace") {
            options.pace = true;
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
    if (!linkPath.empty()) {
        std::string error;
        if (!MakeLink(linkPath, slavePath, &error)) {
            std::fprintf(stderr, "velmora-drivesim: %s\n", error.c_str());
            sim.Stop();
            return 1;
        }
    }
    std::printf("PTY %s\n", slavePath.c_str());
    std::fflush(stdout);

    // Nobody reads the request log here: clear it now and then, so that a
    // session of days beside the program does not grow without bound.
    const timespec logPeriod{kLogClearSeconds, 0};
    while (sigtimedwait(&stopSignals, nullptr, &logPeriod) < 0)
        sim.ClearLog();
    sim.Stop();
    if (!linkPath.empty())
        RemoveLink(linkPath, slavePath);
    return 0;
}
