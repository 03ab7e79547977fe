#pragma once
#include "tools/drivesim/DriveSimulator.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The drive's side of the new oscilloscope: the capture set-up registers
// 0x320A .. 0x3213, the control register 0x3214 (1 starts, 2 stops), the
// state 0x3215 and the trigger index 0x3216, the captures it leaves in the
// drive's capture buffer (CaptureBuffer.h, read in 128-byte blocks with
// function 0x41) and the stream of 137-byte frames.
//
// Every channel code has a synthetic signal on the drive's sample clock
// (ScopeSignal): sines and ramps of speeds, torques and currents, a 32-bit
// position that leaves the 16-bit range within a few samples, and bit
// patterns of the DI, DO, status and control words. A single capture records
// the mode's channels into the buffer as a ring around its trigger point
// (the trigger words of part one: analog 0 rising through the level, 1
// falling, 2 crossing, 3 above, 4 below; bit 0 rising edge, 1 falling, 2
// either, 3 high, 4 low; combination 0 A or B, 1 A and B, 2 A then B) and
// reports it ready after its recording time on the wait clock. A stream
// sends a frame each time its samples are recorded (on the wait clock); a
// paced simulator also keeps each frame's line time, and a frame the line
// cannot carry in time is dropped (its sequence number is used), as the
// drive overwrites it. Tests inject lost frames and bad sums by frame number.
namespace drivesim {

constexpr uint16_t kScopeModeRegister = 0x320A;      // mode 0..4 single, 5..9 stream
constexpr uint16_t kScopeIntervalRegister = 0x320B;  // sample interval in base periods
constexpr uint16_t kScopeCodes12Register = 0x320C;   // codes of channels 1 and 2
constexpr uint16_t kScopeCodes34Register = 0x320D;   // codes of channels 3 and 4
constexpr uint16_t kScopeTriggerRegister = 0x320E;   // six trigger words, the last the pre-trigger count
constexpr uint16_t kScopeControlRegister = 0x3214;   // 1 start, 2 stop
constexpr uint16_t kScopeStateRegister = 0x3215;     // 0 idle, 1 recording, 2 ready
constexpr uint16_t kScopeTriggerIndexRegister = 0x3216;
constexpr uint16_t kScopeRateRegister = 0x3209;      // base sample rate, Hz

// The drive's capture buffer in 16-bit words: the oscilloscope's default size.
constexpr int kDefaultScopeBufferWords = 4096;

// The raw value the drive records for a channel code at sample n of its
// sample clock, samples msPerSample apart (sample 0 at time 0). Analog
// codes give signed values (a 16-bit channel takes the low 16 bits, a
// 32-bit one the low 32); bit codes give their word.
int64_t ScopeSignal(int code, int64_t sample, double msPerSample);

enum class StreamFault { Drop, BadSum };

class ScopeModel {
public:
    explicit ScopeModel(DriveSimulator& sim);
    ~ScopeModel();  // ends the stream
    ScopeModel(const ScopeModel&) = delete;
    ScopeModel& operator=(const ScopeModel&) = delete;

    // Defines the registers and installs the hooks and the stop hook (a
    // capture's samples go to the drive's buffer, CaptureBuffer.h);
    // once per simulator (InstallDriveModels does it). The simulator keeps the
    // model alive.
    static std::shared_ptr<ScopeModel> Install(DriveSimulator& sim);
    // The model installed on sim; null when none is.
    static std::shared_ptr<ScopeModel> Find(const DriveSimulator& sim);

    // The capture buffer's size in words for the next capture (a multiple of 64).
    void SetBufferWords(int words);
    int BufferWords() const;

    // The last single capture: the sample of the drive's clock its decoded
    // output starts with (the trigger point less the pre-trigger count), its
    // trigger sample, points per channel, time per sample; ready once the
    // buffer holds it.
    struct Capture {
        bool started = false;
        bool ready = false;
        int mode = 0;
        int64_t firstSample = 0;
        int64_t triggerSample = 0;
        int points = 0;
        double msPerSample = 0.0;
        int64_t readyAtMs = 0;  // wait clock
    };
    Capture LastCapture() const;

    // Stream frame number `frame` (from 0, counting every frame the drive
    // makes) is not sent, or sent with its sum damaged.
    void InjectStreamFault(long frame, StreamFault fault);
    // The drive makes no more than `frames` frames per stream (tests that
    // count every frame); a negative count: no limit.
    void SetStreamFrameLimit(long frames) { m_nFrameLimit = frames; }
    bool Streaming() const { return m_bStreaming.load(); }
    // Frames of the running or last stream: made, sent, dropped because the
    // line was busy (a paced drive overwrites what it could not send in
    // time), and not sent whole because the stream or the simulator stopped
    // while the pty was full (each also reported on stderr).
    long FramesMade() const { return m_nFramesMade.load(); }
    long FramesSent() const { return m_nFramesSent.load(); }
    long FramesDroppedByLine() const { return m_nFramesDropped.load(); }
    long FramesUnsent() const { return m_nFramesUnsent.load(); }
    // A frame waits for room on the line: the reader has not read for a while.
    bool WaitingForRoom() const { return m_bWaitingForRoom.load(); }
    // The stream's sample clock: sample 0 of frame 0, and the time per sample.
    int64_t StreamFirstSample() const { return m_nStreamFirstSample.load(); }
    double StreamMsPerSample() const;

    // What the simulator's hooks call, on its thread.
    void OnControlWritten(uint16_t value);
    void OnRequest();
    // Ends a running stream and waits for its thread.
    void StopStream();

private:
    struct Setup {
        int mode = 0;
        int interval = 1;
        int codes[4] = {0, 0, 0, 0};
        uint16_t trigger[6] = {0, 0, 0, 0, 0, 0};
        double msPerSample = 0.125;
    };
    Setup ReadSetup() const;
    void StartCapture(const Setup& setup);
    void StartStream(const Setup& setup);
    void RunStream(Setup setup);
    uint16_t Reg(uint16_t address) const { return m_sim.Register(address).value_or(0); }

    DriveSimulator& m_sim;
    mutable std::mutex m_mutex;
    int m_nBufferWords = kDefaultScopeBufferWords;           // guarded by m_mutex
    std::vector<uint8_t> m_pending;                          // guarded by m_mutex: the capture under way
    int m_nPendingTriggerIndex = 0;                          // guarded by m_mutex
    Capture m_capture;                                       // guarded by m_mutex
    bool m_bWaitingForTrigger = false;                       // guarded by m_mutex: no trigger came yet
    std::map<long, StreamFault> m_streamFaults;              // guarded by m_mutex
    double m_dStreamMsPerSample = 0.0;                       // guarded by m_mutex

    std::mutex m_streamMutex;  // serialises starting and stopping the stream thread
    std::thread m_stream;      // guarded by m_streamMutex
    std::atomic<bool> m_bStreaming{false};
    std::atomic<long> m_nFramesMade{0};
    std::atomic<long> m_nFramesSent{0};
    std::atomic<long> m_nFramesDropped{0};
    std::atomic<long> m_nFramesUnsent{0};
    std::atomic<bool> m_bWaitingForRoom{false};
    std::atomic<int64_t> m_nStreamFirstSample{0};
    std::atomic<long> m_nFrameLimit{-1};
};

}  // namespace drivesim
