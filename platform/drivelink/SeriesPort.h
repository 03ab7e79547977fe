#pragma once
#include <QString>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/drivelink/SlaveStep.h"

// The serial port of the drive link. Ports are named by number (1 = COM1) and
// resolved through SerialPortList, so a pseudo-terminal registered under a
// number behaves like any other port.
//
// Error codes of the port (GetLastErrorCode), Windows-compatible where the
// program tests them: 0 none, 2 the port does not exist, 5 access denied,
// 31 the device refused the settings (baud, parity) or another I/O failure.
class CSeriesPort {
public:
    enum : unsigned long { kErrNone = 0, kErrNotFound = 2, kErrAccessDenied = 5, kErrGeneral = 31 };

    CSeriesPort();
    virtual ~CSeriesPort();
    CSeriesPort(const CSeriesPort&) = delete;
    CSeriesPort& operator=(const CSeriesPort&) = delete;

    // parity: 0 none, 1 odd, 2 even; stopBits: 0 one, 2 two. Closes an open
    // port first. Returns non-zero when open; on failure GetLastErrorCode says why.
    int Open(int portNumber, int baud, int dataBits, int parity, int stopBits);
    int Close();
    unsigned long GetLastErrorCode() const { return m_nLastError; }

    bool IsOpen() const { return m_fd >= 0; }
    int GetBaud() const { return m_nBaud; }
    int GetDataBits() const { return m_nDataBits; }
    int GetParity() const { return m_nParity; }
    int GetStopBits() const { return m_nStopBits; }
    int GetPortNumber() const { return m_nPort; }
    QString GetDevicePath() const { return m_strDevice; }

    // Low-level access for CModbusRTU (the only user).
    int Handle() const { return m_fd; }
    void SetLastError(unsigned long code) { m_nLastError = code; }

    // Bits one character takes on the line: start, data, parity, stop.
    // 0 while the port is closed.
    int BitsPerCharacter() const;

    // True when the bytes cross a line at the port's baud rate, so a request
    // takes its line time before a slave can have heard it (a UART, a USB
    // serial adapter). False for a pseudo-terminal, a USB modem-class device
    // (which may be the drive itself, talking at USB speed whatever the baud)
    // and a Bluetooth serial link: their peers may answer at once. Found at
    // Open; the master sets it false when the port answers sooner than its
    // line time after all, and a test whose pseudo-terminal peer keeps to
    // the line time sets it true. Either holds until the next Open.
    bool IsTimedLine() const { return m_bTimedLine; }
    void SetTimedLine(bool timed) { m_bTimedLine = timed; }

    // The byte I/O of the master. Results are drivelink::LinkError codes, so the
    // operating-system calls stay inside this class. Times are NowNs() values.
    //
    // Drops whatever the input buffer holds. Returns the number of bytes that
    // were there (0 costs one cheap query and no flush). Never fails.
    size_t FlushInput();
    // Writes all n bytes. kPortNotOpen when the port is closed or lost,
    // kNoPermission when it refuses the write, kTimeout when the bytes could not
    // be queued by deadlineNs.
    uint32_t WriteAll(const uint8_t* data, size_t n, int64_t deadlineNs);
    // Waits until a byte is readable or deadlineNs passes (or the waits are
    // cut short: CutWaits), then reads up to cap bytes into buf; bytes
    // already waiting are taken even when the deadline has passed. kNoError
    // with *got = 0 when nothing came by the deadline (or the cut);
    // kPortNotOpen when the port is closed or lost; kNoPermission when it refuses.
    uint32_t ReadSome(uint8_t* buf, size_t cap, int64_t deadlineNs, size_t* got);

    // Cuts the waits of the exchange in progress short, from any thread (the
    // emergency stop's, which must not wait for another thread's exchange,
    // its resync and late replies included): from now until EndCutWaits,
    // ReadSome takes only what is waiting and returns at once, also from a
    // wait under way, so that exchange ends as if nothing more had come.
    // EndCutWaits is called by the thread that cut, once it holds the comm
    // lock for its own request.
    void CutWaits();
    void EndCutWaits();

    // The line's history as the master keeps it (ModbusRTU.cpp). QuietSinceNs:
    // when the line last went quiet (the last byte received, or the moment the
    // master gave up waiting); 0 when nothing was exchanged since the port opened.
    int64_t QuietSinceNs() const { return m_nQuietSinceNs; }
    void SetQuietSinceNs(int64_t ns) { m_nQuietSinceNs = ns; }

    // Where the master stands with each slave address on this line
    // (SlaveStep.h): the requests whose replies may still come, however late.
    CSlaveStep& Step(uint8_t slave) { return m_steps[slave]; }
    const CSlaveStep& Step(uint8_t slave) const { return m_steps[slave]; }
    bool IsOutOfStep(uint8_t slave) const { return m_steps[slave].IsOutOfStep(); }
    // True while any slave is out of step.
    bool IsLineDirty() const;
    // Forgets what the master knew of every slave on this line: a new start
    // the user asked for (Connect), where a slave must not stay unreachable
    // for what the line did before.
    void StartInStep() { m_steps.fill(CSlaveStep{}); }

    // What the master knows of the line the port was last opened on: the
    // device (its node, so that a new pseudo-terminal or a replugged adapter
    // under the same name is another line), the settings and each slave's
    // step. Opening the same line again keeps the steps: a late reply still
    // comes. A second port object on the same line (the port search's) takes
    // them over with AssumeLine before it opens, and hands them back after.
    struct LineState {
        QString device;
        uint64_t node = 0;        // the device number
        int64_t createdNs = 0;    // when the device node was made
        int baud = 0;
        int dataBits = 0;
        int parity = 0;
        int stopBits = 0;
        std::array<CSlaveStep, 256> steps{};
    };
    LineState KnownLine() const;
    // Takes over what another port object knew of a line; only while closed.
    // The next Open keeps the steps when it opens that very line.
    void AssumeLine(const LineState& line);

    // Monotonic clock in nanoseconds, and a sleep until such a time that ends
    // within a microsecond of it: the last 60 us are waited on the clock,
    // since a sleeping thread wakes that much late. The sleep and ReadSome
    // ask the kernel once per thread for that thread's timers to end on time
    // (timer slack 1 ns instead of 50 us).
    static int64_t NowNs();
    static void SleepUntilNs(int64_t ns);

private:
    int m_fd = -1;
    int m_nPort = 0;
    int m_nBaud = 0;
    int m_nDataBits = 0;
    int m_nParity = 0;
    int m_nStopBits = 0;
    QString m_strDevice;
    unsigned long m_nLastError = kErrNone;
    int64_t m_nQuietSinceNs = 0;
    uint64_t m_nNode = 0;
    int64_t m_nCreatedNs = 0;
    bool m_bTimedLine = false;
    // Kept across a reopen of the same line (device node and settings): a
    // reply still on its way then arrives as it would have.
    std::array<CSlaveStep, 256> m_steps{};
    // CutWaits: the flag, and an event descriptor that wakes a wait under way.
    std::atomic<bool> m_bCut{false};
    int m_cutFd = -1;
};
