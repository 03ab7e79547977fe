/*
 * Copies cam drive points between a vector and the drive's point table through RegisterIo, each
 * point in its own register block. WritePoints and ReadPoints start at camtable::kFirstBase and
 * step with camtable::NextBase. They ask StopRequested before each point and call progress only
 * after the point succeeds. A failed request ends as Stopped when a stop is pending, and as
 * CommFailure otherwise.
 */
#include "ecam/CamTableSequence.h"

namespace camseq {

bool WriteOnePoint(RegisterIo& io, const camtable::CamDrivePoint& point, uint16_t base)
{
    // The && chain stops at the first failed write, so the registers before it stay written.
    return io.Write32(base, uint32_t(point.master)) && io.Write32(base + 2u, uint32_t(point.slave))
           && io.Write16(base + 4u, uint16_t(point.velocity)) && io.Write16(base + 5u, point.flag);
}

bool ReadOnePoint(RegisterIo& io, camtable::CamDrivePoint* point, uint16_t base)
{
    uint32_t master = 0, slave = 0, velocity = 0, flag = 0;
    if (!io.Read32(base, &master) || !io.Read32(base + 2u, &slave) || !io.Read16(base + 4u, &velocity)
        || !io.Read16(base + 5u, &flag))
        return false;
    point->master = int32_t(master);
    point->slave = int32_t(slave);
    // The reply is cut to its low 16 bits first and then read as signed, so 0xFFFF gives -1.
    point->velocity = int16_t(uint16_t(velocity));
    point->flag = uint16_t(flag);
    return true;
}

Outcome WritePoints(RegisterIo& io, const std::vector<camtable::CamDrivePoint>& points, const Progress& progress)
{
    if (points.size() > size_t(camtable::kMaxPoints))
        return Outcome::TooManyPoints;
    uint16_t base = camtable::kFirstBase;
    for (size_t i = 0; i < points.size(); ++i) {
        if (io.StopRequested())
            return Outcome::Stopped;
        if (!WriteOnePoint(io, points[i], base))
            return io.StopRequested() ? Outcome::Stopped : Outcome::CommFailure;
        if (progress)
            progress(int(i));
        base = camtable::NextBase(base);
    }
    return Outcome::Done;
}

Outcome ReadPoints(RegisterIo& io, int count, std::vector<camtable::CamDrivePoint>* points, const Progress& progress)
{
    points->clear();
    // A negative count runs no loop and ends Done with an empty vector.
    if (count > camtable::kMaxPoints)
        return Outcome::TooManyPoints;
    uint16_t base = camtable::kFirstBase;
    for (int i = 0; i < count; ++i) {
        if (io.StopRequested())
            return Outcome::Stopped;
        camtable::CamDrivePoint point;
        if (!ReadOnePoint(io, &point, base))
            return io.StopRequested() ? Outcome::Stopped : Outcome::CommFailure;
        points->push_back(point);
        if (progress)
            progress(i);
        base = camtable::NextBase(base);
    }
    return Outcome::Done;
}

}  // namespace camseq
