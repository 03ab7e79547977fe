#include "tools/drivesim/LinkSettings.h"

#include <chrono>
#include <thread>
#include <vector>

#include "tools/drivesim/LineTiming.h"
#include "tools/drivesim/SlaveFrames.h"

namespace drivesim {

namespace {

constexpr uint8_t kMaxSlaveAddress = 247;  // the highest Modbus unicast address
// A write-single request and its echo are both 8 bytes on the line.
constexpr size_t kWriteEchoBytes = 8;

// The echo of a single-register write as the simulator would send it.
std::vector<uint8_t> WriteEcho(uint8_t slave, uint16_t address, uint16_t value)
{
    std::vector<uint8_t> frame{slave, kWriteSingleRegister};
    AppendWord(&frame, address);
    AppendWord(&frame, value);
    AppendCrc(&frame);
    return frame;
}

// The answer the master hears from a drive that switched before it answered:
// a sound frame from the new address, or (new rate or frame format) bytes
// that no longer make a valid frame. It is the drive's only answer: the
// simulator's own reply, from the old address at the old setting, does not
// follow (the master would rightly take that for the late reply it awaits).
void SendAnswerAtNewSetting(DriveSimulator& sim, const Options& old, uint16_t address, uint16_t value)
{
    if (old.pace) {
        // The answer is due once the request and the reply have crossed the line.
        const int bits = BitsPerChar(old.parity, old.stopBits);
        const int64_t ns = LineTimeNs(2 * kWriteEchoBytes, old.baud, bits) + TurnaroundNs(old.baud, bits);
        std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
    }
    std::vector<uint8_t> frame;
    if (address == kSlaveAddressRegister) {
        frame = WriteEcho(static_cast<uint8_t>(value), address, value);
    } else {
        frame = WriteEcho(old.slave, address, value);
        frame.back() ^= 0xFF;
    }
    sim.SendRaw(frame);
    sim.AnsweredByHook();
}

void OnLinkWrite(DriveSimulator& sim, LinkSwitch when, uint16_t address, uint16_t value)
{
    const Options old = sim.CurrentOptions();
    Options next = old;
    if (address == kSlaveAddressRegister) {
        if (value < 1 || value > kMaxSlaveAddress)
            return;
        next.slave = static_cast<uint8_t>(value);
    } else if (address == kBaudRegister) {
        const int baud = BaudOfIndex(value);
        if (baud == 0)
            return;
        next.baud = baud;
    } else if (address == kFrameFormatRegister) {
        if (!FrameFormatOfIndex(value, &next.parity, &next.stopBits))
            return;
    } else {
        return;
    }
    if (next.slave == old.slave && next.baud == old.baud && next.parity == old.parity &&
        next.stopBits == old.stopBits)
        return;

    if (when == LinkSwitch::BeforeReply)
        SendAnswerAtNewSetting(sim, old, address, value);
    sim.SetSlaveAddress(next.slave);
    sim.SetBaud(next.baud);
    sim.SetParity(next.parity);
    sim.SetStopBits(next.stopBits);
}

}  // namespace

int BaudOfIndex(int index)
{
    // The option table of H0C02.
    static constexpr int kRates[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
    if (index < 0 || index >= static_cast<int>(sizeof kRates / sizeof kRates[0]))
        return 0;
    return kRates[index];
}

bool FrameFormatOfIndex(int index, int* parity, int* stopBits)
{
    // The option table of H0C03: 8-N-2, 8-E-2, 8-O-2, 8-N-1.
    static constexpr int kParity[] = {0, 2, 1, 0};
    static constexpr int kStopBits[] = {2, 2, 2, 1};
    if (index < 0 || index >= static_cast<int>(sizeof kParity / sizeof kParity[0]))
        return false;
    *parity = kParity[index];
    *stopBits = kStopBits[index];
    return true;
}

void InstallLinkSettingHooks(DriveSimulator& sim, LinkSwitch when)
{
    const auto hook = [when](DriveSimulator& s, uint16_t address, uint16_t value) {
        OnLinkWrite(s, when, address, value);
    };
    // Set, not added: a test installs these again with another switch, in place of the first.
    sim.SetWriteHook(kSlaveAddressRegister, hook);
    sim.SetWriteHook(kBaudRegister, hook);
    sim.SetWriteHook(kFrameFormatRegister, hook);
}

}  // namespace drivesim
