#pragma once
#include "scope/ScopeChannelDef.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class CDriveWorker;
class CSysParam;

// The old-generation drive's capture: a 15-byte set-up block written to
// 0x6000, the start register 0x6002, 50 data blocks read from 0x6001 and the
// end register 0x6003 (the frames are in docs/drive-link.md). A capture
// records up to three channels of 1000 samples.
namespace wave {

constexpr unsigned kSetupAddress = 0x6000;   // the set-up block
constexpr unsigned kDataAddress = 0x6001;    // the data blocks
constexpr unsigned kStartRegister = 0x6002;  // 1 starts the capture
constexpr unsigned kEndRegister = 0x6003;    // 1 ends it after the last block
// H0111: the drive's control sampling frequency in Hz; one base period is its inverse.
constexpr unsigned kBaseRateRegister = 0x010B;

constexpr int kChannels = 3;
constexpr int kSamples = 1000;
constexpr int kBlocks = 50;
// Samples of each channel in one block, whatever the number of channels.
constexpr int kSamplesPerBlock = 20;
// A block holds 20 samples of one, two or three channels, two bytes each.
constexpr size_t kMaxBlockBytes = 120;
// Requests of the set-up, the start and the end, and of one block with an error.
constexpr int kTries = 10;
// The interval edit: 1..255 base periods, one byte to the drive.
constexpr int kMinInterval = 1;
constexpr int kMaxInterval = 255;

// The codes a capture ends with besides 0 (done) and the drive link's
// capture codes (drivelink::CaptureErrorCode).
constexpr int kWrongLength = 0x2000;  // ten replies of a length other than 40, 80 or 120
constexpr int kStalled = 0x2001;      // no block within its time (see StallLimitMs)
// The capture code of a block the drive has not recorded yet (waited out).
constexpr uint32_t kNotReady = 0x100;

// Between two asks for a block that is not ready: 50 ms, then 10 ms more.
constexpr int kNotReadyWaitMs = 50;
constexpr int kNotReadyPauseMs = 10;
// A drive that has not delivered a block this long after its samples were
// due has stalled (the capture ends with kStalled); the margin covers a
// drive whose base period is longer than the one the view knows.
constexpr int64_t kStallMarginMs = 3000;
// With a trigger set, the first block may wait for the trigger this long.
constexpr int64_t kTriggerWaitMs = 300000;

using TriggerBlock = std::array<uint8_t, 10>;
using SetupBlock = std::array<uint8_t, 15>;

// The three sample buffers of a capture (physical units, kSamples each).
struct Samples {
    std::array<std::vector<double>, kChannels> channel;
    Samples();
};

// The set-up block: interval, 20 samples per block, the low bytes of the
// three channel codes (0: not recorded), the trigger block.
SetupBlock BuildSetupBlock(int interval, const std::array<int, kChannels>& codes, const TriggerBlock& trigger);

// True when every character of text is one of allowed (an empty text passes).
bool ContainsOnly(const QString& text, const QString& allowed);
// The interval edit's text: 0 valid, 1 a character other than a digit, 2 a
// value outside 1..255 (an empty text too).
int CheckSampleInterval(const QString& text);

// A reply of 40, 80 or 120 bytes is decoded; any other length is not.
bool IsAcceptedLength(size_t bytes);
// A reply fits a capture when it holds its 20 samples of each recorded
// channel (code not 0): 40 bytes a channel. Another accepted length would be
// decoded as samples it does not hold.
bool FitsChannels(size_t bytes, const std::array<ScopeChannelDef, kChannels>& channels);
// Decodes one reply into samples from sample *index on: per sample one value
// (high byte first) of each recorded channel (code not 0) in channel order,
// read as signed or unsigned by its row and multiplied by its scale. *index
// counts samples across blocks and never passes kSamples: what a reply holds
// beyond the last sample is dropped.
void DecodeBlock(const std::vector<uint8_t>& reply, const std::array<ScopeChannelDef, kChannels>& channels,
                 Samples& samples, int& index);

// How long block n may stay "not ready" after the one before it arrived (or
// the capture started): the time its samples take, plus kStallMarginMs; the
// first block of a capture with a trigger waits kTriggerWaitMs.
int64_t StallLimitMs(int block, int interval, double basePeriodMs, bool triggerSet);

}  // namespace wave

Q_DECLARE_METATYPE(wave::Samples)

// One capture on the view's worker, from the set-up block to the end write.
// It copies what it needs on the GUI thread and reports by queued signals;
// the view stops it with StopSampling (the user's stop, or a closing window:
// the remaining blocks are skipped and the end write follows with its tries)
// or by stopping the worker (the program ends: the end write gets one try).
class CWaveCaptureJob : public QObject {
    Q_OBJECT
public:
    struct Setup {
        std::array<ScopeChannelDef, wave::kChannels> channels;  // code 0: not recorded
        int interval = 1;                                        // base periods per sample
        double basePeriodMs = 0.125;
        wave::TriggerBlock trigger = {};
    };

    CWaveCaptureJob(CSysParam& sys, const Setup& setup);

    // Runs on the worker: true after a complete or stopped capture.
    bool Run(const CDriveWorker& worker);
    // The user's stop, from any thread.
    void StopSampling() { m_bSampling = 0; }

signals:
    // The set-up block (step 0) or the start write (step 1) failed ten times:
    // nothing was captured. code: the capture code of the last try.
    void SetupFailed(int step, int code);
    // Both writes were taken: the drive records.
    void CaptureStarted();
    // The end write (0x6003 = 1) failed every try: the drive may still
    // capture. code: the link's error of the last try.
    void EndWriteFailed(int code);
    // Blocks handled so far, 1..50 (a skipped block after a stop counts).
    void SamplingProgress(int blocks);
    // The end: code 0 with the samples (complete or stopped), otherwise the
    // code of the failure (drivelink::CaptureErrorCode, wave::kWrongLength for
    // ten replies that do not fit the channels, wave::kStalled) and no samples.
    void SamplingDone(int code, const wave::Samples& samples);

private:
    bool Sampling(const CDriveWorker& worker) const;

    CSysParam& m_sys;
    Setup m_setup;
    // 1 while the blocks may be read; a stop that comes before they are keeps them from being read.
    std::atomic<int> m_bSampling{1};
};
