#pragma once
#include "scope/ScopeCapture.h"

#include <array>

class CBitChannelBuffer;
class CChannelBuffer;

// The chart's side of continuous capture: each good frame goes into the live
// buffers after one frame of padding per frame lost before it (each channel's
// last value repeated, 0 on an empty buffer), so time stays true; what does
// not fit the buffers' capacity comes back for the next recording file.
namespace scopestream {

// What one frame left over: non-empty channels when the buffers filled up.
struct AppendResult {
    bool full = false;   // the frame (with its padding) did not fit: save, reset, append `rest`
    ScopeSamples rest;   // per channel, the values that did not fit
};

// codes: the channel code of each slot (0: not recorded, nothing appended);
// slots 3 and 4 with a code below 128 go to bit buffers A and B. points: g of
// the mode; lost: frames missing before this one.
AppendResult AppendFrame(CChannelBuffer (&analog)[4], CBitChannelBuffer (&bits)[2], const std::array<int, 4>& codes,
                         int points, int lost, const ScopeSamples& frame);

// Appends what a full chart left over, after the caller reset the buffers.
void AppendRest(CChannelBuffer (&analog)[4], CBitChannelBuffer (&bits)[2], const std::array<int, 4>& codes,
                const ScopeSamples& rest);

}  // namespace scopestream
