#pragma once
#include <termios.h>

#include <cstdint>
#include <string>
#include <vector>

// The program's end of the simulated line, opened with plain termios calls as
// a serial port would be, so the tests exercise the simulator's real bytes.
class ProgramPort {
public:
    ProgramPort() = default;
    ~ProgramPort();
    ProgramPort(const ProgramPort&) = delete;
    ProgramPort& operator=(const ProgramPort&) = delete;

    // Opens raw at `speed` with one or two stop bits. False when the path
    // cannot be opened or refuses the settings.
    bool Open(const std::string& path, speed_t speed, bool twoStopBits);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // False when not all bytes could be written.
    bool Send(const std::vector<uint8_t>& bytes);
    // Reads until n bytes arrived or timeoutMs passed; returns what arrived.
    std::vector<uint8_t> Receive(size_t n, int timeoutMs);
    // True when no byte is waiting.
    bool Quiet();
    // True once the port reports that the device went away (hang-up, end of
    // file or a read error) within timeoutMs.
    bool SeesHangUp(int timeoutMs);

private:
    int m_fd = -1;
};

// A frame with its CRC appended, low byte first.
std::vector<uint8_t> WithCrc(std::vector<uint8_t> frame);
// Request frames of the standard functions.
std::vector<uint8_t> ReadRequest(uint8_t slave, uint16_t address, uint16_t count);
std::vector<uint8_t> WriteRequest(uint8_t slave, uint16_t address, uint16_t value);
std::vector<uint8_t> WriteMultipleRequest(uint8_t slave, uint16_t address, const std::vector<uint16_t>& values);
