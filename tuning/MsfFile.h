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

// What a read found.
struct ReadResult {
    bool read = false;  // false: not a frequency-response file, m unchanged
    int announced = 0;  // the point count the file declares
    int points = 0;     // the points taken
    explicit operator bool() const { return read; }
    // Fewer points than the file announces (up to the kMaxPoints the arrays
    // hold): lines missing or not three numbers. The file opens as far as it goes.
    bool Damaged() const;
};

// Reads a file into m. Every header value must read as a number, else the
// file is not a frequency-response file and m keeps everything it held. Then
// the point lines follow, one point a line, up to the declared count and
// never past CBodeMeasurement::kMaxPoints; a line that does not hold three
// finite numbers is left out and the reading goes on. The point count becomes
// the number of points taken, the frequency, phase and gain arrays hold them
// with zeros after, and the smoothed arrays stay as they were. A file that
// announces points of which none can be taken is not read either. The file
// is read up to its end, a file beyond a few megabytes is none.
ReadResult Read(QIODevice& in, CBodeMeasurement* m);

}  // namespace msf
