#include "platform/drivelink/SeriesPort.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include "platform/drivelink/DriveLinkLog.h"
#include "platform/drivelink/LinkError.h"
#include "platform/SerialPortList.h"

// The POSIX side of the port. A Windows build supplies its own file with the
// same class (CreateFile, DCB, overlapped reads); nothing outside this file
// calls the operating system for serial I/O.

namespace {

// Unix98 pseudo-terminal slaves have the character-device majors 136 to 143.
bool IsPseudoTerminal(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned major = major(st.st_rdev);
    return major >= 136 && major <= 143;
}

// True when the bytes cross a line at the port's baud rate. A
// pseudo-terminal hands them to its peer at once (the simulated drive, a
// network serial client through socat); a USB modem-class device (CDC ACM)
// may be a drive's own USB port, and a Bluetooth serial link runs its
// module's line at the module's rate: both ignore the baud. Anything else (a
// UART, a USB serial adapter) has a line. A port taken as timed that answers
// sooner is found out by the master at its first exchange (ModbusRTU.cpp).
bool HasLineTime(int fd)
{
#ifdef __linux__
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    // 3: the old BSD-style pty slaves; 166: CDC ACM (ttyACM); 216: Bluetooth RFCOMM.
    const unsigned major = major(st.st_rdev);
    return !IsPseudoTerminal(fd) && major != 3 && major != 166 && major != 216;
#else
    // The terminal's own name, whatever link the port was registered under:
    // /dev/pts/N (the BSDs), /dev/ttysNNN (macOS), a USB modem /dev/cu.usbmodem...
    const char* name = ::ttyname(fd);
    if (name == nullptr)
        return true;
    if (std::strncmp(name, "/dev/pts/", 9) == 0 || std::strstr(name, "usbmodem") != nullptr)
        return false;
    return !(std::strncmp(name, "/dev/ttys", 9) == 0 && name[9] >= '0' && name[9] <= '9');
#endif
}

// Returns the speed constant of a baud rate, or B0 when the rate has none.
speed_t SpeedOf(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
#ifdef B460800
    case 460800: return B460800;
#endif
#ifdef B921600
    case 921600: return B921600;
#endif
    default: return B0;
    }
}

unsigned long OpenErrorOf(int err)
{
    switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:  // a device node without hardware behind it
    case ENOTDIR:
        return CSeriesPort::kErrNotFound;
    case EACCES:
    case EPERM:
    case EBUSY:  // held by another program, as Windows reports a port in use
        return CSeriesPort::kErrAccessDenied;
    default:
        return CSeriesPort::kErrGeneral;
    }
}

timespec ToTimespec(int64_t ns)
{
    timespec ts;
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    return ts;
}

// How late a sleeping thread typically runs after its timer expired, with
// the timer slack at its least: measured 40 us (median), 50 us (9 in 10) on
// a loaded 8-core machine.
constexpr int64_t kWakeLatencyNs = 60'000;

// Once per thread: the thread's timed waits (the gap before a request, the
// waits for reply bytes) end within a microsecond of their time instead of up
// to the default 50 us late, a tenth of the 3.5-character gap at 115200 baud.
void UsePreciseTimers()
{
#ifdef __linux__
    thread_local const bool precise = ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0) == 0;
    (void)precise;
#endif
}

// Errors of read and write on an open port, as link errors.
uint32_t IoErrorOf(int err)
{
    if (err == EACCES || err == EPERM)
        return drivelink::kNoPermission;
    // EIO, ENXIO, EBADF, ENODEV: the device went away (USB adapter unplugged,
    // pty hung up) or the descriptor is no longer valid.
    return drivelink::kPortNotOpen;
}

}  // namespace

CSeriesPort::CSeriesPort()
    : m_cutFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

CSeriesPort::~CSeriesPort()
{
    Close();
    if (m_cutFd >= 0)
        ::close(m_cutFd);
}

void CSeriesPort::CutWaits()
{
    m_bCut = true;
    if (m_cutFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_cutFd, &one, sizeof one);
    }
}

void CSeriesPort::EndCutWaits()
{
    if (!m_bCut.exchange(false))
        return;
    uint64_t count = 0;
    if (m_cutFd >= 0) {
        [[maybe_unused]] const ssize_t n = ::read(m_cutFd, &count, sizeof count);
    }
}

int CSeriesPort::Open(int portNumber, int baud, int dataBits, int parity, int stopBits)
{
    const LineState previous = KnownLine();
    Close();

    const QString path = serialports::DevicePathForNumber(portNumber);
    if (path.isEmpty()) {
        m_nLastError = kErrNotFound;
        return 0;
    }
    const speed_t speed = SpeedOf(baud);
    if (speed == B0 || dataBits < 5 || dataBits > 8 || parity < 0 || parity > 2
        || (stopBits != 0 && stopBits != 2)) {
        // 1.5 stop bits (1), mark and space parity have no termios setting.
        m_nLastError = kErrGeneral;
        return 0;
    }

    // Non-blocking so a port with carrier control cannot hang the open; no
    // controlling terminal, so a hang-up does not signal the program.
    const QByteArray native = path.toLocal8Bit();
    const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        qCDebug(lcDriveLink) << "cannot open" << path << std::strerror(err);
        m_nLastError = OpenErrorOf(err);
        return 0;
    }

    // Two programs on one port would read each other's replies. flock covers
    // the processes with the right to ignore TIOCEXCL; TIOCEXCL covers programs
    // that do not use flock. Both end with Close, so the port (or a pty slave)
    // opens again afterwards.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        qCDebug(lcDriveLink) << "cannot lock" << path << std::strerror(err);
        ::close(fd);
        m_nLastError = (err == EWOULDBLOCK) ? kErrAccessDenied : kErrGeneral;
        return 0;
    }

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        qCDebug(lcDriveLink) << path << "is not a terminal";
        ::close(fd);
        m_nLastError = kErrGeneral;  // not a terminal
        return 0;
    }
    ::ioctl(fd, TIOCEXCL);

    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    tio.c_cflag |= kSizes[dataBits - 5] | CLOCAL | CREAD;
    if (parity != 0)
        tio.c_cflag |= PARENB | (parity == 1 ? PARODD : 0);
    if (stopBits == 2)
        tio.c_cflag |= CSTOPB;
    // A byte with a parity error is passed on unchanged: the frame's CRC then
    // rejects it as a whole, which tells more than a byte that went missing.
    tio.c_iflag &= ~(INPCK | IGNPAR | PARMRK | ISTRIP | IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    bool applied = ::cfsetspeed(&tio, speed) == 0 && ::tcsetattr(fd, TCSANOW, &tio) == 0;
    if (!applied && errno == EINVAL && parity != 0 && IsPseudoTerminal(fd)) {
        // A pseudo-terminal carries no parity: the kernel drops PARENB and the C
        // library reports that as EINVAL. The line itself is fine without it.
        tio.c_cflag &= ~(PARENB | PARODD);
        applied = ::tcsetattr(fd, TCSANOW, &tio) == 0;
    }
    if (!applied) {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        m_nLastError = kErrGeneral;
        return 0;
    }
    ::tcflush(fd, TCIOFLUSH);

    // The line is the device node as it is now: a pseudo-terminal allocated
    // anew, or an adapter plugged in again, gets a new node under the same name.
    struct stat node {};
    ::fstat(fd, &node);
    m_nNode = static_cast<uint64_t>(node.st_rdev);
    m_nCreatedNs = static_cast<int64_t>(node.st_ctim.tv_sec) * 1'000'000'000 + node.st_ctim.tv_nsec;

    m_fd = fd;
    m_nPort = portNumber;
    m_nBaud = baud;
    m_nDataBits = dataBits;
    m_nParity = parity;
    m_nStopBits = stopBits;
    m_strDevice = path;
    m_bTimedLine = HasLineTime(fd);
    m_nLastError = kErrNone;
    m_nQuietSinceNs = 0;  // both directions were just flushed
    // A slave that was out of step on this very line may still answer what it
    // was asked before; at other settings its reply is only noise.
    const bool sameLine = path == previous.device && m_nNode == previous.node && m_nCreatedNs == previous.createdNs
                          && baud == previous.baud && dataBits == previous.dataBits && parity == previous.parity
                          && stopBits == previous.stopBits;
    if (!sameLine)
        m_steps.fill(CSlaveStep{});
    return 1;
}

CSeriesPort::LineState CSeriesPort::KnownLine() const
{
    LineState line;
    line.device = m_strDevice;
    line.node = m_nNode;
    line.createdNs = m_nCreatedNs;
    line.baud = m_nBaud;
    line.dataBits = m_nDataBits;
    line.parity = m_nParity;
    line.stopBits = m_nStopBits;
    line.steps = m_steps;
    return line;
}

void CSeriesPort::AssumeLine(const LineState& line)
{
    if (IsOpen())
        return;
    m_strDevice = line.device;
    m_nNode = line.node;
    m_nCreatedNs = line.createdNs;
    m_nBaud = line.baud;
    m_nDataBits = line.dataBits;
    m_nParity = line.parity;
    m_nStopBits = line.stopBits;
    m_steps = line.steps;
}

int CSeriesPort::Close()
{
    if (m_fd < 0)
        return 0;
    // The exclusive flag can outlive the descriptor on a pty whose master stays
    // open; clear it so the port opens again.
    ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);  // also releases the flock
    m_fd = -1;
    m_nLastError = kErrNone;
    return 1;
}

bool CSeriesPort::IsLineDirty() const
{
    return std::any_of(m_steps.begin(), m_steps.end(), [](const CSlaveStep& s) { return s.IsOutOfStep(); });
}

int CSeriesPort::BitsPerCharacter() const
{
    if (m_fd < 0)
        return 0;
    return 1 + m_nDataBits + (m_nParity != 0 ? 1 : 0) + (m_nStopBits == 2 ? 2 : 1);
}

size_t CSeriesPort::FlushInput()
{
    if (m_fd < 0)
        return 0;
    // Asking costs less than flushing, and the input is empty nearly always.
    int waiting = 0;
    if (::ioctl(m_fd, FIONREAD, &waiting) == 0 && waiting == 0)
        return 0;
    ::tcflush(m_fd, TCIFLUSH);
    return waiting > 0 ? static_cast<size_t>(waiting) : 0;
}

uint32_t CSeriesPort::WriteAll(const uint8_t* data, size_t n, int64_t deadlineNs)
{
    if (m_fd < 0)
        return drivelink::kPortNotOpen;
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(m_fd, data + done, n - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return IoErrorOf(errno);
        // The output queue is full: wait for room until the deadline.
        const int64_t left = deadlineNs - NowNs();
        if (left <= 0)
            return drivelink::kTimeout;
        pollfd pfd{m_fd, POLLOUT, 0};
        const timespec ts = ToTimespec(left);
        const int r = ::ppoll(&pfd, 1, &ts, nullptr);
        if (r < 0 && errno != EINTR)
            return drivelink::kPortNotOpen;
        if (r > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)))
            return drivelink::kPortNotOpen;
    }
    return drivelink::kNoError;
}

uint32_t CSeriesPort::ReadSome(uint8_t* buf, size_t cap, int64_t deadlineNs, size_t* got)
{
    *got = 0;
    if (m_fd < 0)
        return drivelink::kPortNotOpen;
    UsePreciseTimers();
    for (;;) {
        // Past the deadline, or once the waits are cut short, the poll only
        // asks what is there already.
        const int64_t left = m_bCut.load() ? 0 : std::max<int64_t>(0, deadlineNs - NowNs());
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_cutFd, POLLIN, 0}};
        pollfd& pfd = fds[0];
        const timespec ts = ToTimespec(left);
        const int r = ::ppoll(fds, m_cutFd >= 0 && left > 0 ? 2 : 1, &ts, nullptr);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return drivelink::kPortNotOpen;
        }
        if (r == 0)
            return drivelink::kNoError;
        if (pfd.revents & POLLNVAL)
            return drivelink::kPortNotOpen;
        if (pfd.revents & POLLIN) {
            const ssize_t n = ::read(m_fd, buf, cap);
            if (n > 0) {
                *got = static_cast<size_t>(n);
                return drivelink::kNoError;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return IoErrorOf(errno);
            // Readable yet nothing read: with VMIN = 0 that is end of file,
            // the other side hung up.
            if (n == 0 && (pfd.revents & (POLLHUP | POLLERR)))
                return drivelink::kPortNotOpen;
            continue;
        }
        if (pfd.revents & (POLLHUP | POLLERR))
            return drivelink::kPortNotOpen;
        // Woken by CutWaits: what is waiting is asked once more, without a wait.
    }
}

int64_t CSeriesPort::NowNs()
{
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void CSeriesPort::SleepUntilNs(int64_t ns)
{
    UsePreciseTimers();
    // A thread woken by its timer runs some tens of microseconds after the
    // time it asked for, and the gap before every request would add that to
    // each exchange. So it sleeps until kWakeLatencyNs before and waits the
    // rest on the clock: at most that much processor time per request.
    const int64_t wakeAt = ns - kWakeLatencyNs;
    if (NowNs() < wakeAt) {
        const timespec ts = ToTimespec(wakeAt);
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
    }
    while (NowNs() < ns) {
    }
}
