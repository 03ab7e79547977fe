#pragma once
#include "scope/ScopeChannelDef.h"
#include "scope/TriggerWords.h"

#include <array>
#include <cstdint>
#include <vector>

// What a capture of the new oscilloscope sends to the drive and how the bytes
// that come back become samples: the channel layouts of the five capture
// modes, the eleven configuration words, the single capture's decoding around
// the trigger point, the continuous frames' payload and the shortest interval
// a stream can carry. No Qt widgets, no drive access: the jobs and the view
// use it, the tests check it with byte tables.

// The configuration words, written to 0x320A .. 0x3214 in order: mode,
// interval, codes of channels 1 and 2, codes of channels 3 and 4, the six
// trigger words (the last is the pre-trigger point count), start.
using ScopeConfigBlock = std::array<uint16_t, 11>;

// The channel set-up of one capture, copied when it starts: the definitions
// of channels 1 to 4 (code 0: not recorded) and the mode (0 .. 4 for a single
// capture, 5 .. 9 for a stream).
struct ScopeThreadContext {
    std::array<ScopeChannelDef, 4> channels;
    int mode = 0;
};

// Samples of one capture or one stream frame: physical values of the analog
// channels 1 to 4, raw words of the bit channels of slots 3 and 4.
struct ScopeSamples {
    std::array<std::vector<double>, 4> analog;
    std::array<std::vector<int32_t>, 2> bits;
};

namespace scopecapture {

// Drive registers of a capture.
constexpr unsigned kConfigFirst = 0x320A;  // word k of the block at kConfigFirst + k
constexpr unsigned kPreTrigger = 0x3213;   // pre-trigger point count (the block's word 9)
constexpr unsigned kControl = 0x3214;      // 1 starts a capture, 2 stops it (the idle value)
constexpr unsigned kState = 0x3215;        // 2: the buffer is ready; 1: still recording
constexpr unsigned kTriggerIndex = 0x3216; // buffer index of the trigger point
constexpr unsigned kSampleRate = 0x3209;   // the drive's base sample rate, Hz
constexpr unsigned kBaudIndex = 0x0C02;    // the drive's baud rate as an option index
constexpr uint16_t kStart = 1;
constexpr uint16_t kStop = 2;
constexpr uint32_t kStateRecording = 1;
constexpr uint32_t kStateReady = 2;

constexpr int kModes = 5;
constexpr int kContinuousModeOffset = 5;  // a stream sends the mode + 5
constexpr int kBlockBytes = 128;
constexpr int kFirstAnalogCode = 128;     // codes below: DI, DO or bit channels

// Value width in bits of each channel in a mode (0: not recorded).
const std::array<int, 4>& ChannelWidths(int mode);
// Bytes one point of time takes in a mode: 8, 8, 8, 2, 4.
int BytesPerPoint(int mode);
// True when the mode records channel (0 .. 3).
bool Records(int mode, int channel);

// Blocks of a capture of `words` 16-bit words: words x 2 / 128 (integer division).
int BlockCount(int words);
// Points per channel in `bytes` captured bytes.
int PointsPerChannel(int mode, int bytes);
// Points shown of a capture of `words` words: (words / 4000) x 1000 in modes
// 0 to 2, x 4000 in mode 3, x 2000 in mode 4. Also what the trigger dialog
// takes as points per channel.
int ShownPoints(int mode, int words);

// The block for a capture: mode, the low 16 bits of the interval, the codes
// (low bytes) of channels 1 to 4, the trigger words, and the start command.
ScopeConfigBlock BuildConfigBlock(int mode, int interval, const std::array<int, 4>& codes,
                                  const NewTriggerWords& trigger);

// The left rotation that puts the trigger point at index v of `points`
// values: t is the trigger's buffer index, v the pre-trigger point count.
// t - v when v < t, points + t - v otherwise, kept to 0 .. points - 1 (so
// indexes a drive reports out of range cannot reach outside the buffer).
int Rotation(int points, int t, int v);
// Rotates the first count words left by Rotation(count, t, v): word k becomes
// word (k + r) mod count. Nothing when t == v.
void RotateRingBuffer(std::vector<uint16_t>& words, int count, int t, int v);

// Decodes a single capture: bytes holds the captured buffer, one section of
// P points per recorded channel (values low byte first); t is register
// 0x3216, v register 0x3213. Each channel of the mode whose code is not 0
// (modes 3 and 4: channel 1 always) is rotated around the trigger point;
// channels 3 and 4 with a code below 128 give raw words, the others raw x
// scale, two's complement when the definition is signed.
ScopeSamples DecodeSingle(const ScopeThreadContext& context, const std::vector<uint8_t>& bytes, int t, int v);
// The same by mode, as the drive's layouts are named.
ScopeSamples DecodeSingle4x16(const ScopeThreadContext& context, const std::vector<uint8_t>& bytes, int t, int v);
ScopeSamples DecodeSingle32x16x16(const ScopeThreadContext& context, const std::vector<uint8_t>& bytes, int t, int v);
ScopeSamples DecodeSingle2x32(const ScopeThreadContext& context, const std::vector<uint8_t>& bytes, int t, int v);
ScopeSamples DecodeSingle16(const ScopeThreadContext& context, const std::vector<uint8_t>& bytes, int t, int v);
ScopeSamples DecodeSingle32(const ScopeThreadContext& context, const std::vector<uint8_t>& bytes, int t, int v);

// Points per channel of a stream frame for a mode of the list (0 .. 4):
// 16, 16, 16, 64, 32.
int PointsPerFrame(int listMode);
// The payload of one stream frame (128 bytes) in the context's mode (5 .. 9),
// decoded as a single capture's sections without a rotation.
ScopeSamples DecodeContinuousFrame(const ScopeThreadContext& context, const uint8_t* payload);

// The baud rate of the drive's option index 0 .. 6 (2400 .. 115200); 0 for
// any other index.
int BaudOfIndex(int index);
// The smallest interval a stream can carry: trunc(rate x 1551 / g / baud + 4)
// with g points per frame. 0 (no minimum) for a baud index without a rate.
int MinContinuousInterval(int listMode, int sampleRate, int baudIndex);

}  // namespace scopecapture
