/*
 * Checks that CSeriesPort, opened by a port number that is registered to a pseudo-terminal's slave
 * path, applies the requested baud, parity and stop bits, and that a failed open reports an error
 * code and leaves the port closed. Each test's fixture opens a fresh PtyPair in SetUp and
 * registers its slave path under kPortNumber, and TearDown unregisters it. The settings are read
 * back through the master end of the pair, since both ends of a pseudo-terminal share one set of
 * terminal attributes.
 */
#include <gtest/gtest.h>

#include <termios.h>

#include <string>

#include "tests/drivelink/PtyPair.h"
#include "platform/SerialPortList.h"
#include "platform/drivelink/SeriesPort.h"

namespace {

// The number that SetUp registers for the pty; failure rows whose number is 0 open this number.
constexpr int kPortNumber = 212;

class SeriesPortOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!pty.Open())
            GTEST_SKIP() << "no pseudo-terminal available";
        serialports::RegisterPort(kPortNumber, QString::fromStdString(pty.SlavePath()));
    }
    void TearDown() override { serialports::UnregisterPort(kPortNumber); }

    PtyPair pty;
    CSeriesPort port;
};

// ---- the line settings reach the device -------------------------------------------

struct SettingsRow {
    const char* name;
    int baud, parity, stopBits;
    speed_t speed;
    bool twoStop;
    // Start bit + 8 data bits + one parity bit unless parity is 0 + stop bits, e.g. E2: 1+8+1+2 =
    // 12, and N1: 1+8+0+1 = 10. The rows use stop-bit code 0 for one stop bit and 2 for two.
    int bitsPerChar;
};

class LineSettings : public SeriesPortOnPty, public ::testing::WithParamInterface<SettingsRow> {};

TEST_P(LineSettings, AreWrittenToTheTerminal)
{
    const SettingsRow& row = GetParam();
    // On failure, the error code is streamed so it shows which check rejected the settings.
    ASSERT_NE(port.Open(kPortNumber, row.baud, 8, row.parity, row.stopBits), 0) << port.GetLastErrorCode();
    EXPECT_EQ(port.GetLastErrorCode(), CSeriesPort::kErrNone);
    EXPECT_EQ(port.GetDevicePath().toStdString(), pty.SlavePath());
    // A pty keeps no parity bit (it forces 8 data bits without parity), so the
    // parity shows only in the port's own character length.
    EXPECT_EQ(port.GetParity(), row.parity);
    EXPECT_EQ(port.BitsPerCharacter(), row.bitsPerChar);

    // Read back through the master end, as the simulated drive does.
    termios tio{};
    ASSERT_EQ(::tcgetattr(pty.MasterFd(), &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), row.speed);
    EXPECT_EQ(::cfgetispeed(&tio), row.speed);
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, row.twoStop);
    // The port always asks for 8 data bits, whatever the parity.
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
    // Raw mode: no line editing, echo or signal characters, so each frame byte passes through
    // unchanged.
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    // With VMIN and VTIME both 0, a read returns at once with whatever bytes are there, possibly
    // none.
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
}

// The lambda names each instance after its row, so the names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Pty, LineSettings,
                         ::testing::Values(SettingsRow{"N2At57600", 57600, 0, 2, B57600, true, 11},
                                           SettingsRow{"E1At19200", 19200, 2, 0, B19200, false, 11},
                                           SettingsRow{"O1At9600", 9600, 1, 0, B9600, false, 11},
                                           SettingsRow{"N1At115200", 115200, 0, 0, B115200, false, 10},
                                           SettingsRow{"E2At1200", 1200, 2, 2, B1200, true, 12},
                                           SettingsRow{"N2At230400", 230400, 0, 2, B230400, true, 11}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- open failures ------------------------------------------------------------------

struct OpenFailRow {
    const char* name;
    int number;  // 0: the pty's number
    const char* path;  // registered under number when set
    int baud, parity, stopBits;
    unsigned long error;
};

class OpenFailure : public SeriesPortOnPty, public ::testing::WithParamInterface<OpenFailRow> {};

TEST_P(OpenFailure, GivesThePortErrorAndStaysClosed)
{
    const OpenFailRow& row = GetParam();
    // Rows with number 0 reuse the pty's registered number, so only the settings can cause the
    // failure.
    const int number = row.number != 0 ? row.number : kPortNumber;
    if (row.path != nullptr)
        serialports::RegisterPort(number, QString::fromLatin1(row.path));
    EXPECT_EQ(port.Open(number, row.baud, 8, row.parity, row.stopBits), 0);
    EXPECT_EQ(port.GetLastErrorCode(), row.error);
    EXPECT_FALSE(port.IsOpen());
    // Only the extra number registered by this test is removed; TearDown removes kPortNumber.
    if (row.path != nullptr)
        serialports::UnregisterPort(number);
}

INSTANTIATE_TEST_SUITE_P(
    Pty, OpenFailure,
    ::testing::Values(
        OpenFailRow{"UnknownNumber", 4999, nullptr, 57600, 0, 2, CSeriesPort::kErrNotFound},
        OpenFailRow{"MissingDevice", 213, "/dev/velmora-no-such-port", 57600, 0, 2, CSeriesPort::kErrNotFound},
        OpenFailRow{"NotATerminal", 214, "/dev/null", 57600, 0, 2, CSeriesPort::kErrGeneral},
        OpenFailRow{"UnsupportedBaud", 0, nullptr, 12345, 0, 2, CSeriesPort::kErrGeneral},
        OpenFailRow{"MarkParity", 0, nullptr, 57600, 3, 2, CSeriesPort::kErrGeneral},
        OpenFailRow{"OneAndAHalfStopBits", 0, nullptr, 57600, 0, 1, CSeriesPort::kErrGeneral}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SeriesPortOnPty, ReopenWithOnlyTheParityChangedSucceeds)
{
    // The C library reports a dropped parity bit on a pseudo-terminal as an error.
    ASSERT_NE(port.Open(kPortNumber, 57600, 8, 0, 0), 0);
    // The second Open is made on a port that is already open, with the same line except for
    // parity.
    ASSERT_NE(port.Open(kPortNumber, 57600, 8, 2, 0), 0) << port.GetLastErrorCode();
    EXPECT_EQ(port.GetParity(), 2);
    EXPECT_EQ(port.BitsPerCharacter(), 11);
}

TEST_F(SeriesPortOnPty, FailedReopenLeavesThePortClosed)
{
    ASSERT_NE(port.Open(kPortNumber, 57600, 8, 0, 2), 0);
    // 12345 is not a supported baud, so the reopen fails and the test expects the earlier open
    // port to be closed as well.
    EXPECT_EQ(port.Open(kPortNumber, 12345, 8, 0, 2), 0);
    EXPECT_FALSE(port.IsOpen());
    // Close on a port that is no longer open is expected to return 0.
    EXPECT_EQ(port.Close(), 0);
}

}  // namespace
