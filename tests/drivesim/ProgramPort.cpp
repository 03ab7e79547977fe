/*
 * Gives a test the program's end of a serial line as one nonblocking descriptor in raw mode, with
 * sends, deadline-bounded receives and hang-up detection built on poll. It also builds Modbus RTU
 * request frames whose CRC goes low byte first. The descriptor has a single owner: Open closes any
 * earlier one, and the destructor closes the last.
 */
#include "tests/drivesim/ProgramPort.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/drivelink/Crc16.h"

ProgramPort::~ProgramPort()
{
    Close();
}

bool ProgramPort::Open(const std::string& path, speed_t speed, bool twoStopBits)
{
    Close();
    // O_NONBLOCK makes a read with nothing waiting fail with EAGAIN instead of blocking, so every
    // wait goes through poll and its timeout; O_NOCTTY keeps the terminal from becoming the
    // process's controlling one.
    m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    termios t{};
    if (tcgetattr(m_fd, &t) != 0)
        return false;
    // Raw mode passes every byte unchanged, with no echo, line editing or character translation;
    // CREAD turns the receiver on and CLOCAL ignores the modem lines.
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    if (twoStopBits)
        t.c_cflag |= CSTOPB;
    else
        t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return tcsetattr(m_fd, TCSANOW, &t) == 0 && tcflush(m_fd, TCIOFLUSH) == 0;
}

void ProgramPort::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool ProgramPort::Send(const std::vector<uint8_t>& bytes)
{
    return m_fd >= 0 && ::write(m_fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

std::vector<uint8_t> ProgramPort::Receive(size_t n, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<uint8_t> out;
    while (m_fd >= 0 && out.size() < n) {
        // Recomputed on each pass, so the whole call waits about timeoutMs at most, however many
        // reads it takes.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        uint8_t buf[256];
        // Capped at what is still wanted, so bytes beyond n stay queued for the next call.
        const ssize_t got = ::read(m_fd, buf, std::min(sizeof buf, n - out.size()));
        // Otherwise end of file, or a read error other than EAGAIN, stops the loop and returns the
        // bytes gathered so far.
        if (got > 0)
            out.insert(out.end(), buf, buf + got);
        else if (got == 0 || errno != EAGAIN)
            break;
    }
    return out;
}

bool ProgramPort::Quiet()
{
    pollfd p{m_fd, POLLIN, 0};
    return poll(&p, 1, 0) == 0;
}

bool ProgramPort::SeesHangUp(int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        if (p.revents & (POLLHUP | POLLERR))
            return true;
        // Bytes that arrive while waiting are read and thrown away, so data still on the line is
        // lost to later Receive calls.
        uint8_t buf[64];
        const ssize_t got = ::read(m_fd, buf, sizeof buf);
        if (got == 0 || (got < 0 && errno != EAGAIN))
            return true;
    }
    return false;
}

std::vector<uint8_t> WithCrc(std::vector<uint8_t> frame)
{
    const uint16_t crc = drivelink::Crc16(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

std::vector<uint8_t> ReadRequest(uint8_t slave, uint16_t address, uint16_t count)
{
    return WithCrc({slave, 0x03, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                    static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)});
}

std::vector<uint8_t> WriteRequest(uint8_t slave, uint16_t address, uint16_t value)
{
    return WithCrc({slave, 0x06, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                    static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

std::vector<uint8_t> WriteMultipleRequest(uint8_t slave, uint16_t address, const std::vector<uint16_t>& values)
{
    // The register count takes two bytes and the byte count one, at 2 per value: two values give
    // 0x00 0x02 and then 4, and a 13-byte frame once the CRC is added.
    std::vector<uint8_t> frame{slave,
                               0x10,
                               static_cast<uint8_t>(address >> 8),
                               static_cast<uint8_t>(address),
                               static_cast<uint8_t>(values.size() >> 8),
                               static_cast<uint8_t>(values.size()),
                               static_cast<uint8_t>(2 * values.size())};
    for (uint16_t v : values) {
        frame.push_back(static_cast<uint8_t>(v >> 8));
        frame.push_back(static_cast<uint8_t>(v));
    }
    return WithCrc(frame);
}
