#pragma once
#include "ecam/engine/CamDriveTable.h"

#include <cstdint>
#include <functional>
#include <vector>

// The drive sequences of a cam table transfer, apart from threads and
// windows: the requests that move the points one by one, in the order the
// drive expects them. They run against RegisterIo, which the transfer binds
// to the drive-access layer (each call one request with its tries, under the
// comm lock) and tests bind to a fake.
namespace camseq {

// What a transfer needs of the drive.
class RegisterIo {
public:
    virtual ~RegisterIo() = default;
    // One 16-bit register (the value in the low 16 bits), or a 32-bit pair in
    // the drive's word order. False when every try failed.
    virtual bool Read16(unsigned address, uint32_t* value) = 0;
    virtual bool Read32(unsigned address, uint32_t* value) = 0;
    virtual bool Write16(unsigned address, uint32_t value) = 0;
    virtual bool Write32(unsigned address, uint32_t value) = 0;
    // The owner wants the transfer to end (asked between two points).
    virtual bool StopRequested() const = 0;
};

// The outcome of a transfer; the first three are the values of the done
// messages (0 done, 1 communication failure, 2 more points than the table holds).
enum class Outcome : int { Done = 0, CommFailure = 1, TooManyPoints = 2, Stopped = 3 };

// Master (32 bits) at base, slave (32 bits) at base + 2, velocity at base + 4,
// flag at base + 5, in this order; false at the first that fails.
bool WriteOnePoint(RegisterIo& io, const camtable::CamDrivePoint& point, uint16_t base);
// The same four registers read back; the 16-bit ones from the low 16 bits of
// their replies, every field as the signed value it was written as.
bool ReadOnePoint(RegisterIo& io, camtable::CamDrivePoint* point, uint16_t base);

using Progress = std::function<void(int index)>;

// Writes the points from 0x1E00 on; progress(i) after point i. More than
// camtable::kMaxPoints writes nothing.
Outcome WritePoints(RegisterIo& io, const std::vector<camtable::CamDrivePoint>& points, const Progress& progress);
// Reads count points from 0x1E00 on into *points (cleared first; on failure
// it holds the points read so far). A count above camtable::kMaxPoints reads nothing.
Outcome ReadPoints(RegisterIo& io, int count, std::vector<camtable::CamDrivePoint>* points, const Progress& progress);

}  // namespace camseq
