#pragma once
#include "tuning/BodeMeasurement.h"

class QIODevice;

// The frequency-response file (.msf) of the mechanical analysis: text, one
// value or one tab-separated group per line, numbers in the C locale, "%d" for
// integers and "%lf" (six decimals) for the rest:
//
//     sample rate (Hz)             %d
//     excitation amplitude (rpm)   %d
//     excitation offset (rpm)      %d
//     point count N                %d
//     gain maximum, minimum (dB)   %lf, one per line
//     phase maximum, minimum       %lf, one per line
//     cut-off gain \t frequency    %lf\t%lf
//     N lines: frequency (Hz) \t phase \t gain (dB)
//
// Note the orders: gain before phase in the header, gain before frequency on
// the cut-off line, frequency, phase, gain on each point line.
namespace msf {

// Writes the header and Count() point lines of m, its own sample rate on the
// first line. Returns false when the stream did not take every byte.
bool Write(QIODevice& out, const CBodeMeasurement& m);

// Reads a file into m. Every header value must read as a number, else the
// file is not a frequency-response file: false, and m keeps everything it
// held. Then point lines are read while they hold three finite numbers, up to
// the declared count and never past CBodeMeasurement::kMaxPoints; the point
// count becomes the number of points read, the frequency, phase and gain
// arrays hold them with zeros after, and the smoothed arrays stay as they were.
bool Read(QIODevice& in, CBodeMeasurement* m);

}  // namespace msf
