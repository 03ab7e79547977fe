/*
 * Runs the drive-link master (CModbusRTU over CSeriesPort) against a libmodbus slave serving 64
 * holding registers from 0x0100, each starting at 0x1000 plus its offset. SetUp must start the
 * bridge before libmodbus connects or the master port opens, since both open pty slave paths that
 * only exist once the ptys are open. TearDown undoes this in reverse: our port, then the serving
 * thread, then the libmodbus context and map, then the bridge, then the port registration. Tests
 * cover reads, writes, exception replies and requests to another slave address.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include <modbus/modbus.h>

#include "platform/drivelink/LinkError.h"
#include "platform/drivelink/ModbusRTU.h"
#include "tests/drivelink/PtyPair.h"
#include "platform/SerialPortList.h"
#include "platform/drivelink/SeriesPort.h"
#include "tests/support/ReplyTimeout.h"

// The master against an independent slave: libmodbus decodes our 0x03, 0x06
// and 0x10 requests and builds the replies we parse. Both sides open a device
// path, so two ptys are joined by a thread that copies between their masters:
// libmodbus holds slave A, we hold slave B.

using namespace drivelink;

namespace {

// The number under which pty B's slave path is registered so that port.Open can find it; TearDown
// unregisters it.
constexpr int kPortNumber = 215;
constexpr uint8_t kSlave = 17;
// Addresses below 0x0100 or past 0x013F lie outside the map, which is what the refusal test relies
// on.
constexpr int kFirstRegister = 0x0100;
constexpr int kRegisterCount = 64;

class PtyBridge {
public:
    ~PtyBridge() { Stop(); }

    // Returns false if either pty or the wake pipe cannot be opened; no thread is started then,
    // and SetUp skips the test.
    bool Start()
    {
        if (!a.Open() || !b.Open() || ::pipe2(wake, O_CLOEXEC) != 0)
            return false;
        thread = std::thread([this] { Run(); });
        return true;
    }
    // The byte on the pipe wakes the thread's poll; it is joined before the pipe is closed, so it
    // never polls a closed descriptor. A second call, as from the destructor, finds nothing
    // joinable and every descriptor already -1.
    void Stop()
    {
        if (thread.joinable()) {
            const char c = 'q';
            (void)!::write(wake[1], &c, 1);
            thread.join();
        }
        for (int& fd : wake) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }

    PtyPair a, b;

private:
    void Run()
    {
        uint8_t buf[512];
        for (;;) {
            pollfd fds[3] = {{a.MasterFd(), POLLIN, 0}, {b.MasterFd(), POLLIN, 0}, {wake[0], POLLIN, 0}};
            // On EINTR every revents is still 0, so the loop falls through to the short wait below
            // and polls again.
            if (::poll(fds, 3, -1) < 0 && errno != EINTR)
                return;
            if (fds[2].revents & POLLIN)
                return;
            bool moved = false;
            for (int i = 0; i < 2; ++i) {
                if (!(fds[i].revents & POLLIN))
                    continue;
                // Each read moves up to 512 bytes from one master to the other, in whichever
                // direction has data.
                const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                if (n > 0) {
                    (void)!::write(fds[1 - i].fd, buf, static_cast<size_t>(n));
                    moved = true;
                }
            }
            // A side whose slave is not open yet reports a hang-up; do not spin on it.
            if (!moved) {
                // Waiting on the wake pipe alone for 1 ms paces the loop while still letting Stop
                // end it at once.
                pollfd w{wake[0], POLLIN, 0};
                if (::poll(&w, 1, 1) > 0)
                    return;
            }
        }
    }

    std::thread thread;
    int wake[2] = {-1, -1};
};

class LibmodbusSlave : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bridge.Start())
            GTEST_SKIP() << "no pseudo-terminal available";
        // 57600 baud with two stop bits, as the master's port.Open below uses.
        ctx = modbus_new_rtu(bridge.a.SlavePath().c_str(), 57600, 'N', 8, 2);
        ASSERT_NE(ctx, nullptr);
        ASSERT_EQ(modbus_set_slave(ctx, kSlave), 0);
        if (modbus_connect(ctx) != 0)
            GTEST_SKIP() << "libmodbus cannot open a pty here: " << modbus_strerror(errno);
        // Lets the serving loop look at its stop flag between requests.
        modbus_set_indication_timeout(ctx, 0, 20000);
        // The map starts at kFirstRegister, so tab_registers[0] is register 0x0100; Held subtracts
        // the same base.
        mapping = modbus_mapping_new_start_address(0, 0, 0, 0, kFirstRegister, kRegisterCount, 0, 0);
        ASSERT_NE(mapping, nullptr);
        for (int i = 0; i < kRegisterCount; ++i)
            mapping->tab_registers[i] = static_cast<uint16_t>(0x1000 + i);
        server = std::thread([this] { Serve(); });

        serialports::RegisterPort(kPortNumber, QString::fromStdString(bridge.b.SlavePath()));
        ASSERT_NE(port.Open(kPortNumber, 57600, 8, 0, 2), 0) << port.GetLastErrorCode();
        master.SetResponseTimeoutMs(kTestReplyTimeoutMs);  // a bridge thread and libmodbus's own on a busy machine
    }

    void TearDown() override
    {
        port.Close();
        // Serve's modbus_receive gives up after the 20 ms indication time-out, so the loop sees
        // the flag and the join ends; joining before modbus_close keeps the context alive while
        // the thread still uses it.
        stop = true;
        if (server.joinable())
            server.join();
        if (ctx != nullptr) {
            modbus_close(ctx);
            modbus_free(ctx);
        }
        if (mapping != nullptr)
            modbus_mapping_free(mapping);
        bridge.Stop();
        serialports::UnregisterPort(kPortNumber);
    }

    void Serve()
    {
        uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!stop) {
            const int n = modbus_receive(ctx, query);
            if (n > 0)
                modbus_reply(ctx, query, n, mapping);
        }
    }

    // Read straight from libmodbus's map; modbus_reply stores a write before sending its reply, so
    // the value is there once the master's call returns.
    uint16_t Held(int address) const { return mapping->tab_registers[address - kFirstRegister]; }

    PtyBridge bridge;
    modbus_t* ctx = nullptr;
    modbus_mapping_t* mapping = nullptr;
    std::thread server;
    std::atomic<bool> stop{false};
    CSeriesPort port;
    CModbusRTU master;
};

TEST_F(LibmodbusSlave, ReadsWhatTheSlaveHolds)
{
    uint32_t value = 0;
    // A nonzero return is success; 0x0105 is offset 5, so it holds 0x1005.
    ASSERT_NE(master.ReadSingleRegister(port, kSlave, 0x0105, &value), 0) << master.GetLastErrorCode();
    EXPECT_EQ(value, 0x1005u);

    std::vector<uint16_t> values;
    ASSERT_NE(master.ReadRegisters(port, kSlave, kFirstRegister, kRegisterCount, &values), 0)
        << master.GetLastErrorCode();
    ASSERT_EQ(values.size(), static_cast<size_t>(kRegisterCount));
    for (int i = 0; i < kRegisterCount; ++i)
        EXPECT_EQ(values[i], 0x1000 + i) << i;
}

TEST_F(LibmodbusSlave, WritesLandInTheRightRegisters)
{
    ASSERT_NE(master.WriteSingleRegister(port, kSlave, 0x0110, 0xBEEF), 0) << master.GetLastErrorCode();
    EXPECT_EQ(Held(0x0110), 0xBEEF);

    // Four values fill 0x0120..0x0123; 0x0124 keeping 0x1024 shows nothing was written past them.
    ASSERT_NE(master.WriteRegisters(port, kSlave, 0x0120, {1, 2, 3, 0xFFFF}), 0) << master.GetLastErrorCode();
    EXPECT_EQ(Held(0x0120), 1);
    EXPECT_EQ(Held(0x0123), 0xFFFF);
    EXPECT_EQ(Held(0x0124), 0x1024);

    // The low word goes to the lower address: 0x12345678 leaves 0x5678 at 0x0130 and 0x1234 at
    // 0x0131.
    ASSERT_NE(master.WriteDoubleRegister(port, kSlave, 0x0130, 0x12345678u, 0), 0) << master.GetLastErrorCode();
    EXPECT_EQ(Held(0x0130), 0x5678);
    EXPECT_EQ(Held(0x0131), 0x1234);
    uint32_t value = 0;
    ASSERT_NE(master.ReadDoubleRegister(port, kSlave, 0x0130, &value, 0), 0) << master.GetLastErrorCode();
    EXPECT_EQ(value, 0x12345678u);
}

TEST_F(LibmodbusSlave, RefusalsComeBackAsExceptionCodes)
{
    uint32_t value = 0xCAFEF00D;
    // 0x0000 is below the map, so libmodbus answers with exception 2; the value must stay
    // untouched.
    EXPECT_EQ(master.ReadSingleRegister(port, kSlave, 0x0000, &value), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kIllegalDataAddress);
    EXPECT_EQ(value, 0xCAFEF00Du);
    // Starting at 0x013F, two values would reach 0x0140, one past the map.
    EXPECT_EQ(master.WriteRegisters(port, kSlave, kFirstRegister + kRegisterCount - 1, {1, 2}), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kIllegalDataAddress);

    // The exchange after a refusal is clean.
    ASSERT_NE(master.ReadSingleRegister(port, kSlave, kFirstRegister, &value), 0) << master.GetLastErrorCode();
    EXPECT_EQ(value, 0x1000u);
}

TEST_F(LibmodbusSlave, OtherSlaveAddressesGetNoAnswer)
{
    // libmodbus drops requests for another slave address, so only the time-out ends the call; 30
    // ms keeps the test short.
    master.SetResponseTimeoutMs(30);
    uint32_t value = 0xCAFEF00D;
    EXPECT_EQ(master.ReadSingleRegister(port, kSlave + 1, kFirstRegister, &value), 0);
    EXPECT_EQ(master.GetLastErrorCode(), kTimeout);
    EXPECT_EQ(value, 0xCAFEF00Du);
}

}  // namespace
