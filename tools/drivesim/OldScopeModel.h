#pragma once
#include "tools/drivesim/DriveSimulator.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The old-generation drive's capture interface, the one the old oscilloscope
// records with: a 15-byte set-up block written to 0x6000 (function 0x42), the
// start register 0x6002, 50 data blocks of 20 samples per recorded channel
// read from 0x6001 (function 0x43) and the end register 0x6003; the sample
// rate is H0111 (0x010B). docs/drive-link.md gives the frames.
//
// A capture records up to three channels of 1000 samples, one every interval
// x base period, on the wait clock from the start write: a block is ready
// once its last sample is recorded, and a block asked for earlier is answered
// without data ("not ready"). The trigger block is taken and kept but fires
// at once. Every channel code of Channel.set has a synthetic signal
// (WaveSignal): a speed profile with its command, feedback and deviation, the
// torque it takes, the position it makes, the phase currents, the bus voltage
// and the inputs. The simulator answers it in either drive generation, so the
// old oscilloscope shows a live drive however the simulator was started.
namespace drivesim {

constexpr uint16_t kWaveSetupAddress = 0x6000;   // the set-up block (function 0x42)
constexpr uint16_t kWaveDataAddress = 0x6001;    // the data blocks (function 0x43)
constexpr uint16_t kWaveStartRegister = 0x6002;  // 1 starts a capture
constexpr uint16_t kWaveEndRegister = 0x6003;    // 1 ends it, after the last block
constexpr uint16_t kWaveRateRegister = 0x010B;   // H0111: control sampling frequency, Hz
constexpr int kWaveSetupBytes = 15;
constexpr int kWaveSamples = 1000;
constexpr int kWaveBlocks = 50;
constexpr int kWaveSamplesPerBlock = kWaveSamples / kWaveBlocks;

// The raw value the drive records for a channel code at sample n of a capture
// whose samples lie msPerSample apart (sample 0 at time 0): a 16-bit word, as
// the signed or unsigned row of the channel table reads it. Code 0 and codes
// without a signal give 0.
uint16_t WaveSignal(int code, int sample, double msPerSample);

class OldScopeModel {
public:
    explicit OldScopeModel(DriveSimulator& sim) : m_sim(sim) {}
    OldScopeModel(const OldScopeModel&) = delete;
    OldScopeModel& operator=(const OldScopeModel&) = delete;

    // Defines the capture registers (and H0111 where the parameter table did
    // not), the start write's hook and both functions; once per simulator
    // (InstallDriveModels does it). The simulator keeps the model alive.
    static std::shared_ptr<OldScopeModel> Install(DriveSimulator& sim);
    // The model installed on sim; null when none is.
    static std::shared_ptr<OldScopeModel> Find(const DriveSimulator& sim);

    // The last set-up block the program wrote; empty before the first.
    std::vector<uint8_t> SetupBlock() const;
    // Captures started since the model was installed.
    int Captures() const;
    // The next `count` data blocks that are ready carry `bytes` data bytes
    // (cut or padded with zeros): a drive that answers with a wrong length.
    void SetNextReplyBytes(int bytes, int count = 1);
    // The drive records nothing after the start: every block stays not ready.
    void Stall(bool stalled);

private:
    std::optional<std::vector<uint8_t>> OnSetup(const std::vector<uint8_t>& pdu);
    std::optional<std::vector<uint8_t>> OnDataBlock(const std::vector<uint8_t>& pdu);
    void OnStartWritten(uint16_t value);

    DriveSimulator& m_sim;
    mutable std::mutex m_mutex;
    std::vector<uint8_t> m_setup;      // guarded by m_mutex
    bool m_bRecording = false;         // guarded by m_mutex: started, not yet ended
    int64_t m_nStartMs = 0;            // guarded by m_mutex: wait-clock time of the start write
    double m_dMsPerSample = 0.125;     // guarded by m_mutex: of the running capture
    int m_nCaptures = 0;               // guarded by m_mutex
    int m_nOverrideBytes = 0;          // guarded by m_mutex
    int m_nOverrideCount = 0;          // guarded by m_mutex
    bool m_bStalled = false;           // guarded by m_mutex
};

}  // namespace drivesim
