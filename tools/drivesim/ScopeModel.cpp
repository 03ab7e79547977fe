#include "tools/drivesim/ScopeModel.h"

#include "platform/clock/WaitClock.h"
#include "tools/drivesim/CaptureBuffer.h"
#include "tools/drivesim/LineTiming.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace drivesim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr size_t kFrameBytes = 137;
constexpr int kFirstAnalogCode = 128;

// Value widths of channels 1 to 4 in modes 0 to 4 (0: not recorded).
constexpr int kWidths[5][4] = {{16, 16, 16, 16}, {32, 0, 16, 16}, {32, 0, 32, 0}, {16, 0, 0, 0}, {32, 0, 0, 0}};
// Points of one stream frame per channel, by mode 0 to 4.
constexpr int kPointsPerFrame[5] = {16, 16, 16, 64, 32};

// How far a trigger is looked for, in the drive's time: the signals repeat
// within a second, so a condition that does not come in two never comes.
constexpr double kTriggerSearchMs = 2000.0;
constexpr int64_t kMaxTriggerSearch = 200000;
// Frames a drive holds while its line is busy; older ones are overwritten.
constexpr long kQueuedFrames = 2;
// How often a stream that has made all its frames looks whether it was stopped.
constexpr int64_t kIdleCheckNs = 5'000'000;

// The status-word bits of the trigger objects of config/Triger.txt (ids 48 .. 54).
constexpr int kStatusBitOfObject[] = {0, 1, 2, 4, 5, 6, 7};

int64_t NowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void SleepUntilNs(int64_t ns)
{
    timespec at{};
    at.tv_sec = static_cast<time_t>(ns / 1000000000);
    at.tv_nsec = static_cast<long>(ns % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

// Speed command, rpm: a constant run with a sine on top.
double SpeedCommand(double t)
{
    return 1000.0 + 1500.0 * std::sin(2 * kPi * t / 400.0);
}

// The position the speed command gives, pulses (10000 a revolution).
double PositionCommand(double t)
{
    const double revolutionsPerMs = 1.0 / 60000.0;
    return 10000.0 * revolutionsPerMs * (1000.0 * t + 1500.0 * 400.0 / (2 * kPi) * (1.0 - std::cos(2 * kPi * t / 400.0)));
}

int64_t Round(double v)
{
    return static_cast<int64_t>(std::llround(v));
}

int ListMode(int mode)
{
    return mode >= 5 ? mode - 5 : mode;
}

int Width(int mode, int slot)
{
    const int m = ListMode(mode);
    return m >= 0 && m < 5 ? kWidths[m][slot] : 0;
}

int BytesPerPoint(int mode)
{
    int bytes = 0;
    for (int slot = 0; slot < 4; ++slot)
        bytes += Width(mode, slot) / 8;
    return bytes;
}

// The value a slot's raw sample has as the drive compares it with a level.
int64_t SlotValue(int mode, int slot, int code, int64_t sample, double ms)
{
    const int64_t raw = ScopeSignal(code, sample, ms);
    return Width(mode, slot) == 32 ? int64_t(int32_t(uint32_t(raw))) : int64_t(int16_t(uint16_t(raw)));
}

// Writes `points` samples of each recorded channel, section after section,
// sample first + k at position (k + shift) mod points of its section.
void FillSections(std::vector<uint8_t>& out, size_t at, int mode, const int codes[4], int64_t first, int points,
                  int64_t shift, double ms)
{
    size_t offset = at;
    for (int slot = 0; slot < 4; ++slot) {
        const int width = Width(mode, slot);
        if (width == 0)
            continue;
        const size_t bytes = size_t(width / 8);
        for (int k = 0; k < points; ++k) {
            const uint64_t raw = uint64_t(ScopeSignal(codes[slot], first + k, ms));
            const size_t position = size_t((k + shift) % points);
            uint8_t* to = &out[offset + position * bytes];
            for (size_t b = 0; b < bytes; ++b)
                to[b] = uint8_t(raw >> (8 * b));
        }
        offset += size_t(points) * bytes;
    }
}

}  // namespace

int64_t ScopeSignal(int code, int64_t sample, double msPerSample)
{
    const double t = double(sample) * msPerSample;
    const auto every = [t](double periodMs) { return int64_t(std::floor(t / periodMs)); };
    switch (code) {
    case 1: {  // DI word: DI1 servo enable on, DI2 toggles, DI3 pulses, DI4 slow toggle
        return 0x0001 | ((every(100) & 1) << 1) | (std::fmod(t, 250.0) < 50.0 ? 0x0004 : 0) | ((every(400) & 1) << 3);
    }
    case 2: {  // DO word: DO1 ready, DO2 at low speed, DO3 toggles
        const bool slow = std::fabs(SpeedCommand(t)) < 1200.0;
        return 0x0001 | (slow ? 0x0002 : 0) | ((every(200) & 1) << 2);
    }
    case 3: {  // status word
        const double speed = SpeedCommand(t - 2.0);
        int64_t word = 0x0003;  // ready, servo on
        if (std::fabs(speed) < 300.0)
            word |= 0x0020;  // zero speed
        if (std::fabs(SpeedCommand(t) - speed) < 20.0)
            word |= 0x0040;  // speed reached
        if (std::fabs(300.0 * std::cos(2 * kPi * t / 400.0)) > 280.0)
            word |= 0x0080;  // torque limited
        return word;
    }
    case 4:  // control word: servo enable, gain switch toggling
        return 0x0001 | ((every(500) & 1) << 9);
    case 5:  // debug word: the sample counter
        return sample & 0xFFFF;
    case 128: return Round(PositionCommand(t));
    case 129: return Round(PositionCommand(t - 2.0));
    case 130: return Round(PositionCommand(t)) - Round(PositionCommand(t - 2.0));
    case 131: return Round(SpeedCommand(t));
    case 132: return Round(SpeedCommand(t - 2.0) + 3.0 * std::sin(2 * kPi * t / 7.0));
    case 133: return Round(SpeedCommand(t)) - Round(SpeedCommand(t - 2.0) + 3.0 * std::sin(2 * kPi * t / 7.0));
    case 134: return Round(300.0 * std::cos(2 * kPi * t / 400.0));
    case 135: return Round(300.0 * std::cos(2 * kPi * (t - 1.0) / 400.0) + 8.0 * std::sin(2 * kPi * t / 5.0));
    case 136: return Round(800.0 * std::sin(2 * kPi * t / 12.0));
    case 137: return Round(800.0 * std::sin(2 * kPi * t / 12.0 - 2 * kPi / 3));
    case 138: return Round(5400.0 + 30.0 * std::sin(2 * kPi * t / 400.0));
    case 139: return Round(2000.0 * std::sin(2 * kPi * t / 1000.0));
    case 140: return Round(5000.0 * std::sin(2 * kPi * t / 1000.0));
    case 141: return Round(-3000.0 * std::cos(2 * kPi * t / 1000.0));
    case 142: return Round(350.0 + 50.0 * std::cos(2 * kPi * t / 400.0));
    case 143: {
        const int64_t position = Round(PositionCommand(t - 2.0));
        return ((position % 65536) + 65536) % 65536;
    }
    default: return 0;
    }
}

ScopeModel::ScopeModel(DriveSimulator& sim)
    : m_sim(sim)
{
}

ScopeModel::~ScopeModel()
{
    StopStream();
}

namespace {

std::mutex g_installedMutex;
std::map<const DriveSimulator*, std::weak_ptr<ScopeModel>> g_installed;  // guarded by g_installedMutex

}  // namespace

std::shared_ptr<ScopeModel> ScopeModel::Install(DriveSimulator& sim)
{
    for (uint16_t address = kScopeModeRegister; address <= kScopeStateRegister + 1; ++address)
        sim.SetRegister(address, 0);
    sim.SetRegister(kScopeIntervalRegister, 1);
    sim.SetRegister(kScopeControlRegister, 2);
    auto model = std::make_shared<ScopeModel>(sim);
    {
        std::lock_guard<std::mutex> lock(g_installedMutex);
        for (auto it = g_installed.begin(); it != g_installed.end();)
            it = it->second.expired() ? g_installed.erase(it) : std::next(it);
        g_installed[&sim] = model;
    }
    sim.AddWriteHook(kScopeControlRegister,
                     [model](DriveSimulator&, uint16_t, uint16_t value) { model->OnControlWritten(value); });
    sim.AddRequestHook([model](DriveSimulator&, const LoggedRequest&) {
        model->OnRequest();
        return true;
    });
    CaptureBuffer::Of(sim);  // the drive's one buffer and its function 0x41
    // The stream's thread writes to the line: it ends before the line goes.
    std::weak_ptr<ScopeModel> weak = model;
    sim.AddStopHook([weak](DriveSimulator&) {
        if (auto alive = weak.lock())
            alive->StopStream();
    });
    return model;
}

std::shared_ptr<ScopeModel> ScopeModel::Find(const DriveSimulator& sim)
{
    std::lock_guard<std::mutex> lock(g_installedMutex);
    const auto it = g_installed.find(&sim);
    return it == g_installed.end() ? nullptr : it->second.lock();
}

void ScopeModel::SetBufferWords(int words)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nBufferWords = std::max(64, words - words % 64);
}

int ScopeModel::BufferWords() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nBufferWords;
}

ScopeModel::Capture ScopeModel::LastCapture() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_capture;
}

double ScopeModel::StreamMsPerSample() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dStreamMsPerSample;
}

void ScopeModel::InjectStreamFault(long frame, StreamFault fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_streamFaults[frame] = fault;
}

ScopeModel::Setup ScopeModel::ReadSetup() const
{
    Setup setup;
    setup.mode = Reg(kScopeModeRegister);
    setup.interval = std::max<int>(1, Reg(kScopeIntervalRegister));
    const uint16_t codes12 = Reg(kScopeCodes12Register);
    const uint16_t codes34 = Reg(kScopeCodes34Register);
    setup.codes[0] = codes12 >> 8;
    setup.codes[1] = codes12 & 0xFF;
    setup.codes[2] = codes34 >> 8;
    setup.codes[3] = codes34 & 0xFF;
    for (int k = 0; k < 6; ++k)
        setup.trigger[k] = Reg(uint16_t(kScopeTriggerRegister + k));
    const int rate = Reg(kScopeRateRegister);
    setup.msPerSample = setup.interval * 1000.0 / (rate > 0 ? rate : 8000);
    return setup;
}

void ScopeModel::OnControlWritten(uint16_t value)
{
    if (value != 1) {
        // Any other value stops whatever runs; the buffer keeps the last capture.
        StopStream();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_capture.started = false;
            m_pending.clear();
        }
        m_sim.SetRegister(kScopeStateRegister, 0);
        return;
    }
    const Setup setup = ReadSetup();
    if (setup.mode >= 0 && setup.mode < 5) {
        StartCapture(setup);
    } else if (setup.mode >= 5 && setup.mode < 10 && !m_bStreaming) {
        // A start repeated while streaming (its echo was lost) changes nothing.
        // The first frame follows the start's echo, however late that goes out.
        m_sim.AfterAnswer([this, setup] { StartStream(setup); });
    }
}

namespace {

// True when a trigger word's condition holds at sample s.
bool Holds(const int codes[4], int mode, uint16_t word, uint16_t level, int64_t s, double ms)
{
    const int id = word >> 8;
    const int condition = word & 0xFF;
    if (id >= 1 && id <= 4) {
        const int slot = id - 1;
        if (Width(mode, slot) == 0)
            return false;
        const int64_t threshold = int16_t(level);
        const int64_t previous = SlotValue(mode, slot, codes[slot], s - 1, ms);
        const int64_t current = SlotValue(mode, slot, codes[slot], s, ms);
        const bool rising = previous < threshold && current >= threshold;
        const bool falling = previous > threshold && current <= threshold;
        switch (condition) {
        case 0: return rising;
        case 1: return falling;
        case 2: return rising || falling;
        case 3: return current > threshold;
        case 4: return current < threshold;
        default: return false;
        }
    }
    int code = 0;
    int bit = 0;
    if (id >= 16 && id < 26) {
        code = 1;
        bit = id - 16;
    } else if (id >= 32 && id < 40) {
        code = 2;
        bit = id - 32;
    } else if (id >= 48 && id < 48 + int(std::size(kStatusBitOfObject))) {
        code = 3;
        bit = kStatusBitOfObject[id - 48];
    } else {
        return false;
    }
    const bool previous = (ScopeSignal(code, s - 1, ms) >> bit) & 1;
    const bool current = (ScopeSignal(code, s, ms) >> bit) & 1;
    switch (condition) {
    case 0: return !previous && current;
    case 1: return previous && !current;
    case 2: return previous != current;
    case 3: return current;
    case 4: return !current;
    default: return false;
    }
}

// The first sample from `from` at which the trigger comes, or -1 within `limit` samples.
int64_t FindTrigger(const int codes[4], int mode, const uint16_t trigger[6], int64_t from, int64_t limit, double ms)
{
    const bool hasA = trigger[0] != 0;
    const bool hasB = trigger[2] != 0;
    if (!hasA && !hasB)
        return from;
    bool sawA = false;
    for (int64_t s = from; s < from + limit; ++s) {
        const bool a = hasA && Holds(codes, mode, trigger[0], trigger[1], s, ms);
        const bool b = hasB && Holds(codes, mode, trigger[2], trigger[3], s, ms);
        if (!hasB && a)
            return s;
        if (!hasA && b)
            return s;
        switch (trigger[4]) {
        case 1:
            if (a && b)
                return s;
            break;
        case 2:
            if (sawA && b)
                return s;
            break;
        default:
            if (a || b)
                return s;
            break;
        }
        sawA = sawA || a;
    }
    return -1;
}

}  // namespace

void ScopeModel::StartCapture(const Setup& setup)
{
    StopStream();
    std::unique_lock<std::mutex> lock(m_mutex);
    const int bytes = m_nBufferWords * 2;
    lock.unlock();
    const int points = bytes / BytesPerPoint(setup.mode);
    const int preTrigger = std::min<int>(setup.trigger[5], points - 1);
    const int64_t now = waitclock::NowMs();
    // The drive's sample clock runs on: a capture starts where it stands.
    const int64_t start = int64_t(std::floor(double(now) / setup.msPerSample));
    const int64_t limit =
        std::clamp<int64_t>(int64_t(kTriggerSearchMs / setup.msPerSample), points, kMaxTriggerSearch);
    const int64_t trigger =
        FindTrigger(setup.codes, setup.mode, setup.trigger, start + preTrigger, limit, setup.msPerSample);

    Capture capture;
    capture.started = true;
    capture.mode = setup.mode;
    capture.points = points;
    capture.msPerSample = setup.msPerSample;
    std::vector<uint8_t> pending;
    int triggerIndex = 0;
    if (trigger >= 0) {
        capture.triggerSample = trigger;
        capture.firstSample = trigger - preTrigger;
        const int64_t last = capture.firstSample + points - 1;
        capture.readyAtMs = now + int64_t(std::ceil(double(last - start + 1) * setup.msPerSample));
        triggerIndex = int(trigger % points);
        // Sample s lies at ring index s mod points.
        pending.assign(size_t(bytes), 0);
        FillSections(pending, 0, setup.mode, setup.codes, capture.firstSample, points, capture.firstSample % points,
                     setup.msPerSample);
    }
    m_sim.SetRegister(uint16_t(kScopeTriggerRegister + 5), uint16_t(preTrigger));
    m_sim.SetRegister(kScopeStateRegister, 1);
    lock.lock();
    m_capture = capture;
    m_bWaitingForTrigger = trigger < 0;
    m_pending = std::move(pending);
    m_nPendingTriggerIndex = triggerIndex;
}

void ScopeModel::OnRequest()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_capture.started || m_capture.ready || m_bWaitingForTrigger || waitclock::NowMs() < m_capture.readyAtMs)
        return;
    m_capture.ready = true;
    std::vector<uint8_t> samples = std::move(m_pending);
    m_pending.clear();
    const int triggerIndex = m_nPendingTriggerIndex;
    lock.unlock();
    CaptureBuffer::Of(m_sim)->Fill(std::move(samples));
    m_sim.SetRegister(kScopeTriggerIndexRegister, uint16_t(triggerIndex));
    m_sim.SetRegister(kScopeStateRegister, 2);
}

void ScopeModel::StartStream(const Setup& setup)
{
    StopStream();
    std::lock_guard<std::mutex> guard(m_streamMutex);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dStreamMsPerSample = setup.msPerSample;
        m_capture.started = false;
    }
    m_nFramesMade = 0;
    m_nFramesSent = 0;
    m_nFramesDropped = 0;
    m_nFramesUnsent = 0;
    m_sim.SetRegister(kScopeStateRegister, 1);
    m_bStreaming = true;
    m_stream = std::thread([this, setup] { RunStream(setup); });
}

void ScopeModel::StopStream()
{
    std::lock_guard<std::mutex> guard(m_streamMutex);
    m_bStreaming = false;
    if (m_stream.joinable())
        m_stream.join();
}

void ScopeModel::RunStream(Setup setup)
{
    const int listMode = ListMode(setup.mode);
    const int points = kPointsPerFrame[listMode];
    const double frameMs = points * setup.msPerSample;
    const int64_t startMs = waitclock::NowMs();
    const int64_t firstSample = int64_t(std::floor(double(startMs) / setup.msPerSample));
    m_nStreamFirstSample = firstSample;
    const waitclock::StopFn stop = [this] { return !m_bStreaming.load(); };
    // The stream starts once the start's echo is on the line (AfterAnswer): the line is free.
    int64_t lineFreeNs = NowNs();
    long frame = 0;
    while (m_bStreaming.load()) {
        const long limit = m_nFrameLimit.load();
        if (limit >= 0 && frame >= limit) {
            // Not on the wait clock: a test's instant clock would jump to the end of time.
            SleepUntilNs(NowNs() + kIdleCheckNs);
            continue;
        }
        // Frames whose samples are all recorded by now.
        const long made = long(std::floor(double(waitclock::NowMs() - startMs) / frameMs));
        if (made <= frame) {
            waitclock::Current().WaitUntil(startMs + int64_t(std::ceil((frame + 1) * frameMs)), stop);
            continue;
        }
        const Options options = m_sim.CurrentOptions();
        const int bits = BitsPerChar(options.parity, options.stopBits);
        if (options.pace && made - frame > kQueuedFrames) {
            // The line fell behind: the drive overwrote the frames it could not send.
            m_nFramesDropped += made - kQueuedFrames - frame;
            frame = made - kQueuedFrames;
        }
        std::vector<uint8_t> bytes{options.slave, 0x7B, 0xAA, 0x0F, 0x55, 0xF0, uint8_t(frame & 0xFF)};
        bytes.resize(kFrameBytes, 0);
        FillSections(bytes, 7, listMode, setup.codes, firstSample + int64_t(frame) * points, points, 0,
                     setup.msPerSample);
        unsigned sum = 0;
        for (size_t i = 0; i < kFrameBytes - 2; ++i)
            sum += bytes[i];
        std::optional<StreamFault> fault;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto it = m_streamFaults.find(frame);
            if (it != m_streamFaults.end())
                fault = it->second;
        }
        if (fault == StreamFault::BadSum)
            sum ^= 0x5A5A;
        bytes[kFrameBytes - 2] = uint8_t(sum & 0xFF);
        bytes[kFrameBytes - 1] = uint8_t((sum >> 8) & 0xFF);
        m_nFramesMade = frame + 1;
        ++frame;
        if (fault == StreamFault::Drop)
            continue;
        if (options.pace) {
            const int64_t now = NowNs();
            if (lineFreeNs > now)
                SleepUntilNs(lineFreeNs);
            lineFreeNs = std::max(now, lineFreeNs) + LineTimeNs(kFrameBytes, options.baud, bits);
        }
        // A frame waits for room while the stream runs: a reader that is only
        // slow (a loaded machine) loses nothing. One that still could not go
        // out is counted and reported, never lost in silence.
        const bool sent = m_sim.SendRaw(bytes, [this] {
            m_bWaitingForRoom = true;
            return m_bStreaming.load();
        });
        m_bWaitingForRoom = false;
        if (sent) {
            ++m_nFramesSent;
        } else {
            ++m_nFramesUnsent;
            std::fprintf(stderr, "drivesim: stream frame %ld could not be sent whole (%s)\n", frame - 1,
                         m_sim.IsRunning() ? "the stream was stopped" : "the simulator stopped");
            if (!m_sim.IsRunning())
                break;
        }
    }
}

}  // namespace drivesim
