/*
 * Runs the cam table's write and read jobs on a CDriveWorker, with CCamDriveRegisters adapting
 * CDriveIo to the RegisterIo that the camseq sequences use. StartWrite and StartRead refuse while
 * a job runs, and otherwise hand the worker a lambda that calls RunWrite or RunRead on its thread.
 * Each of those leaves only through its end lambda, which emits the done signal once and returns
 * true only for kDone. Message boxes go through the worker, which shows them on the GUI thread.
 */
#include "ecam/CamTableTransfer.h"

#include "ecam/EcamLog.h"
#include "platform/UserPrompt.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRunState.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"

#include <QMetaType>

namespace {

// Writes *value only on success, so a failed read leaves the caller's zero in place.
bool Take(const RegResult& result, uint32_t* value)
{
    if (result.ok)
        *value = result.value;
    return result.ok;
}

// Registered at static initialisation so these types can travel in queued signals from the worker
// thread; the constructor's void casts keep them referenced.
const int kPointsMetaType = qRegisterMetaType<std::vector<camtable::CamDrivePoint>>();
const int kPuuMetaType = qRegisterMetaType<puu::Values>();
const int kWrittenMetaType = qRegisterMetaType<CCamTableTransfer::Written>();

// The run-state refusals of the universal cam: IDS_UniECamView_53 and on.
constexpr RunStateMessages kRunStateMessages{"UniECamView", 53};

}  // namespace

CCamDriveRegisters::CCamDriveRegisters(CSysParam& sys, CStopCheck stop)
    : m_io(sys), m_stop(std::move(stop))
{
    // The same check goes to the drive access and to StopRequested, so a stop both cuts retries
    // short and ends the sequence between points.
    m_io.SetStopCheck(m_stop);
}

bool CCamDriveRegisters::Read16(unsigned address, uint32_t* value)
{
    return Take(m_io.Read(address, kUserTries), value);
}

bool CCamDriveRegisters::Read32(unsigned address, uint32_t* value)
{
    return Take(m_io.Read32(address, kUserTries), value);
}

bool CCamDriveRegisters::Write16(unsigned address, uint32_t value)
{
    return m_io.Write(address, value, kUserTries).ok;
}

bool CCamDriveRegisters::Write32(unsigned address, uint32_t value)
{
    return m_io.Write32(address, value, kUserTries).ok;
}

CCamTableTransfer::CCamTableTransfer(CSysParam& sys, QWidget* owner)
    : m_sys(sys), m_owner(owner)
{
    (void)kPointsMetaType;
    (void)kPuuMetaType;
    (void)kWrittenMetaType;
    connect(&m_worker, &CDriveWorker::Finished, this, &CCamTableTransfer::Finished);
}

CCamTableTransfer::~CCamTableTransfer()
{
    // Stops and waits, so no job lambda, which captures this, still runs once the object is gone.
    m_worker.Stop();
}

QString CCamTableTransfer::Text(int n) const
{
    return GetLangString(QStringLiteral("IDS_UniECamView_%1").arg(n));
}

bool CCamTableTransfer::StartWrite(const puu::Values& settings, std::vector<camtable::CamDrivePoint> points)
{
    if (m_worker.IsRunning())
        return false;
    // The points are moved into the job and the settings copied, so the caller's containers need
    // not outlive it.
    return m_worker.Start([this, settings, points = std::move(points)] { return RunWrite(settings, points); },
                          QStringLiteral("ECAM_WRITEPOINTS"));
}

bool CCamTableTransfer::StartRead()
{
    if (m_worker.IsRunning())
        return false;
    return m_worker.Start([this] { return RunRead(); }, QStringLiteral("ECAM_READPOINTS"));
}

void CCamTableTransfer::RequestStop()
{
    m_worker.RequestStop();
}

void CCamTableTransfer::Stop()
{
    m_worker.Stop();
}

// --- on the worker's thread ---------------------------------------------------------------

bool CCamTableTransfer::RunWrite(const puu::Values& settings, const std::vector<camtable::CamDrivePoint>& points)
{
    CCamDriveRegisters io(m_sys, m_worker.StopCheck());
    qCDebug(lcEcam) << "writing" << points.size() << "cam points";
    Written written;
    written.total = int(points.size());
    // Called by every return below; it reads the port state at the end, so portLost reflects the
    // moment the write ended.
    const auto end = [this, &written](int result) {
        written.portLost = m_sys.m_bPortOpen == 0;
        qCDebug(lcEcam) << "cam table write ended with" << result << "after" << written.puuSettings << "PUU settings,"
                        << (written.count ? "the count," : "no count,") << written.points << "points";
        emit WriteDone(result, written);
        return result == kDone;
    };
    // Checked before any request, so an oversized table touches neither the run state nor the PUU
    // registers.
    if (points.size() > size_t(camtable::kMaxPoints))
        return end(kTooManyPoints);

    // The drive's run state before anything is written.
    if (!CheckDriveRunState(io.Io(), m_worker, kRunStateMessages, m_owner))
        return end(io.StopRequested() ? kStopped : kRefused);

    // The PUU settings first: the drive scales the table by them.
    const auto puu = [&written](bool ok) {
        // Because the && chain stops at the first failure, this counts the written prefix: a
        // failure at the slave units leaves 2.
        written.puuSettings += ok ? 1 : 0;
        return ok;
    };
    const bool puuWritten = puu(io.Write16(puu::kRegMasterUnits, settings.masterUnits))
                            && puu(io.Write32(puu::kRegMasterPulses, settings.masterPulses))
                            && puu(io.Write16(puu::kRegSlaveUnits, settings.slaveUnits))
                            && puu(io.Write32(puu::kRegSlavePulses, settings.slavePulses));
    if (!puuWritten)
        return end(io.StopRequested() ? kStopped : kPuuFailure);

    written.count = io.Write16(camtable::kRegPointCount, uint32_t(points.size()));
    // Points under a count the drive did not take would run a table that is neither old nor new.
    if (!written.count)
        return end(io.StopRequested() ? kStopped : kCountFailure);

    // The count is already in the drive here, so an ended point write leaves a table with fewer
    // points than its count.
    const camseq::Outcome outcome = camseq::WritePoints(io, points, [this, &written](int index) {
        // For a failure at index 3, points stays 3, the points 0 to 2 that were written.
        written.points = index + 1;
        emit WriteProgress(index);
    });
    // Outcome's four values equal kDone to kStopped, so the cast passes them straight through as a
    // Result.
    return end(int(outcome));
}

bool CCamTableTransfer::RunRead()
{
    CCamDriveRegisters io(m_sys, m_worker.StopCheck());
    const auto end = [this](int result, std::vector<camtable::CamDrivePoint> points = {}) {
        qCDebug(lcEcam) << "cam table read ended with" << result << "after" << points.size() << "points";
        emit ReadDone(result, std::move(points));
        return result == kDone;
    };

    uint32_t masterUnits = 0, masterPulses = 0, slaveUnits = 0, slavePulses = 0;
    const bool puuRead = io.Read16(puu::kRegMasterUnits, &masterUnits) && io.Read32(puu::kRegMasterPulses, &masterPulses)
                         && io.Read16(puu::kRegSlaveUnits, &slaveUnits) && io.Read32(puu::kRegSlavePulses, &slavePulses);
    // Asked whatever the reads gave, so a stop during them ends as kStopped without a message box.
    if (io.StopRequested())
        return end(kStopped);
    if (!puuRead) {
        m_worker.MessageBox(Text(41), QString(), prompt::MB_OK, m_owner);
        return end(kRefused);
    }
    puu::Values settings;
    settings.masterUnits = masterUnits;
    settings.masterPulses = masterPulses;
    settings.slaveUnits = slaveUnits;
    settings.slavePulses = slavePulses;
    // Emitted before the count is read, so the owner receives the settings even when the read
    // later fails.
    emit PuuRead(settings);

    uint32_t count = 0;
    if (!io.Read16(camtable::kRegPointCount, &count)) {
        if (io.StopRequested())
            return end(kStopped);
        m_worker.MessageBox(Text(41), QString(), prompt::MB_OK, m_owner);
        return end(kRefused);
    }
    if (count > uint32_t(camtable::kMaxPoints)) {
        // Past the table lie other registers: not cam points.
        m_worker.MessageBox(LangFormat("IDS_UniECamView_46", int(count)), QString(), prompt::MB_OK, m_owner);
        return end(kRefused);
    }
    emit ReadCount(int(count));

    std::vector<camtable::CamDrivePoint> points;
    const camseq::Outcome outcome =
        camseq::ReadPoints(io, int(count), &points, [this](int index) { emit ReadProgress(index); });
    // Any outcome but Done discards the partial points, and ReadDone carries an empty vector.
    return end(int(outcome), outcome == camseq::Outcome::Done ? std::move(points) : std::vector<camtable::CamDrivePoint>());
}
