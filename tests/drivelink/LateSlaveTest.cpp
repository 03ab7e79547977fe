// A slave that answers every request exactly L late, far beyond the
// program's response time-out: each of its replies comes while the master
// already waits for a later request's. Whatever the lateness, and whatever
// the slave does with the resync requests (answers them as late, refuses
// them, ignores them), a read fails or gives its own register's value.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/SerialPortList.h"
#include "platform/drivelink/Crc16.h"
#include "platform/drivelink/LinkError.h"
#include "platform/drivelink/ModbusRTU.h"
#include "platform/drivelink/SeriesPort.h"
#include "tests/drivelink/PtyPair.h"

using namespace drivelink;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr int kPortNumber = 213;
constexpr uint8_t kSlave = 1;
constexpr uint16_t kFirst = 0x0300;
constexpr int kRegisters = 6;
constexpr uint32_t kUntouched = 0xCAFEF00D;
constexpr int64_t kMs = 1'000'000;

enum class Resync { Answer, Refuse, Ignore };

Bytes WithCrc(Bytes frame)
{
    const uint16_t crc = Crc16(frame.data(), frame.size());
    frame.push_back(uint8_t(crc & 0xFF));
    frame.push_back(uint8_t(crc >> 8));
    return frame;
}

// A delay line: every read request is answered exactly lateMs after it was
// heard, in the order heard, from a register map (0x0100..0x0103, and
// 0x0300 + i holding 0x1000 + i). Reads of 3 or 4 registers at 0x0100 (the
// link's resync requests) are answered, refused with exception 2, or
// ignored.
class DelayLineSlave {
public:
    DelayLineSlave(int lateMs, Resync resync) : m_lateNs(lateMs * kMs), m_resync(resync)
    {
        m_registers = {{0x0100, 0x177F}, {0x0101, 0x0215}, {0x0102, 0x0005}, {0x0103, 0x0000}};
        for (int i = 0; i < kRegisters + 2; ++i)
            m_registers[uint16_t(kFirst + i)] = uint16_t(0x1000 + i);
    }
    ~DelayLineSlave() { Stop(); }

    bool Start()
    {
        if (!m_pty.Open())
            return false;
        m_thread = std::thread([this] { Run(); });
        return true;
    }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    const std::string& SlavePath() const { return m_pty.SlavePath(); }

private:
    struct Due {
        int64_t atNs;
        Bytes reply;
    };

    Bytes Answer(const Bytes& request) const
    {
        const uint16_t address = uint16_t(request[2] << 8 | request[3]);
        const unsigned count = unsigned(request[4] << 8 | request[5]);
        if (address == 0x0100 && count >= 3) {
            if (m_resync == Resync::Ignore)
                return {};
            if (m_resync == Resync::Refuse)
                return WithCrc({kSlave, 0x83, 0x02});
        }
        Bytes reply{kSlave, 0x03, uint8_t(2 * count)};
        for (unsigned i = 0; i < count; ++i) {
            const auto it = m_registers.find(uint16_t(address + i));
            if (it == m_registers.end())
                return WithCrc({kSlave, 0x83, 0x02});
            reply.push_back(uint8_t(it->second >> 8));
            reply.push_back(uint8_t(it->second));
        }
        return WithCrc(reply);
    }

    void Run()
    {
        const int fd = m_pty.MasterFd();
        Bytes heard;
        std::deque<Due> due;
        while (!m_stop) {
            int64_t now = CSeriesPort::NowNs();
            while (!due.empty() && due.front().atNs <= now) {
                const Bytes& reply = due.front().reply;
                if (::write(fd, reply.data(), reply.size()) < 0)
                    return;
                due.pop_front();
            }
            int waitMs = 20;
            if (!due.empty())
                waitMs = int(std::clamp<int64_t>((due.front().atNs - now) / kMs, 0, 20));
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, waitMs) <= 0 || !(pfd.revents & POLLIN))
                continue;
            uint8_t chunk[256];
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got <= 0)
                continue;
            now = CSeriesPort::NowNs();
            heard.insert(heard.end(), chunk, chunk + got);
            // Every request of the link here is a read: 8 bytes.
            while (heard.size() >= 8) {
                const Bytes frame(heard.begin(), heard.begin() + 8);
                if (frame[0] != kSlave || frame[1] != 0x03 || Crc16(frame.data(), 6) != uint16_t(frame[6] | frame[7] << 8)) {
                    heard.erase(heard.begin());
                    continue;
                }
                heard.erase(heard.begin(), heard.begin() + 8);
                Bytes reply = Answer(frame);
                if (!reply.empty())
                    due.push_back(Due{now + m_lateNs, std::move(reply)});
            }
        }
    }

    PtyPair m_pty;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    const int64_t m_lateNs;
    const Resync m_resync;
    std::map<uint16_t, uint16_t> m_registers;
};

struct LateRow {
    const char* name;
    int lateMs;
    Resync resync;
    int tries;  // a call's tries: 1, or the program's ten, paced after a lost answer
};

class LateSlave : public ::testing::TestWithParam<LateRow> {
protected:
    void SetUp() override
    {
        slave = std::make_unique<DelayLineSlave>(GetParam().lateMs, GetParam().resync);
        if (!slave->Start())
            GTEST_SKIP() << "no pseudo-terminal available";
        serialports::RegisterPort(kPortNumber, QString::fromStdString(slave->SlavePath()));
        ASSERT_NE(port.Open(kPortNumber, 57600, 8, 0, 2), 0) << port.GetLastErrorCode();
        // The program's own time-out: every reply comes far after it.
        master.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);
    }
    void TearDown() override
    {
        port.Close();
        if (slave)
            slave->Stop();
        serialports::UnregisterPort(kPortNumber);
    }

    // One call reading register i, with the row's tries: a try whose
    // request went on the line and lost its answer is followed by the next
    // no sooner than 300 ms after it began, as the drive-access layer paces
    // them; one that sent nothing goes again at once. True when it gave a
    // value; a wrong value fails the test.
    bool Read(int i)
    {
        for (int tries = 0; tries < GetParam().tries; ++tries) {
            const int64_t startNs = CSeriesPort::NowNs();
            const uint64_t sent = master.RequestsSent();
            uint32_t value = kUntouched;
            if (master.ReadSingleRegister(port, kSlave, kFirst + i, &value) != 0) {
                EXPECT_EQ(value, 0x1000u + i) << "register " << i << " after " << reads << " reads";
                wrong += value != 0x1000u + i;
                return true;
            }
            EXPECT_EQ(value, kUntouched);
            if (master.RequestsSent() != sent && tries + 1 < GetParam().tries)
                CSeriesPort::SleepUntilNs(startNs + 300 * kMs);
        }
        return false;
    }

    std::unique_ptr<DelayLineSlave> slave;
    CSeriesPort port;
    CModbusRTU master;
    int reads = 0;
    int answered = 0;
    int wrong = 0;
};

// Reads round six registers for twice the lateness and two seconds more, so
// that the late replies of the first reads meet later reads, and those of the
// link's resync requests and probes meet the reads after them. The rows take
// 3 to 12 s each (the time is the slave's lateness itself, which no clock
// seam can shorten); the lateness and the resync's fate cycle through the
// rows rather than multiply, so the table stays about a minute in all. No row
// is 2.0 s: before the slave has shown any lateness, the read itself goes
// blind twice the patience (2 s) after the failed read, and a first late
// reply that comes just then is taken (docs/drive-link.md, the ledger).
TEST_P(LateSlave, EveryReadFailsOrGivesItsOwnRegister)
{
    const int64_t until = CSeriesPort::NowNs() + (2 * GetParam().lateMs + 2000) * kMs;
    while (CSeriesPort::NowNs() < until) {
        answered += Read(reads % kRegisters);
        ++reads;
    }
    EXPECT_EQ(wrong, 0) << "of " << answered << " reads answered, " << reads << " in all";
    RecordProperty("answered", answered);
    RecordProperty("reads", reads);
}

INSTANTIATE_TEST_SUITE_P(Pty, LateSlave,
                         ::testing::Values(LateRow{"Late500msRefusingResync", 500, Resync::Refuse, 1},
                                           LateRow{"Late1sIgnoringResync", 1000, Resync::Ignore, 10},
                                           LateRow{"Late1500msResyncLateToo", 1500, Resync::Answer, 1},
                                           LateRow{"Late2500msRefusingResync", 2500, Resync::Refuse, 1},
                                           LateRow{"Late2500msResyncLateTooTenTries", 2500, Resync::Answer, 10},
                                           LateRow{"Late3sIgnoringResync", 3000, Resync::Ignore, 1},
                                           LateRow{"Late3sRefusingResyncTenTries", 3000, Resync::Refuse, 10},
                                           LateRow{"Late5sResyncLateToo", 5000, Resync::Answer, 1},
                                           LateRow{"Late5sIgnoringResyncTenTries", 5000, Resync::Ignore, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
