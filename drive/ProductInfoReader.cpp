/*
 * Reads the drive's four product registers in one worker job and fills m_items in Layout order.
 * Start rebuilds the items each time. Read is emitted only when the job ran to its end; a stopped
 * job emits nothing and leaves its items partly filled.
 */
#include "drive/ProductInfoReader.h"

#include "drive/ServiceRegisters.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/SysParam.h"

CProductInfoReader::CProductInfoReader(CSysParam& sys, QObject* parent)
    : QObject(parent)
    , m_sys(sys)
{
    connect(&m_worker, &CDriveWorker::Finished, this, [this](bool complete) {
        // complete is false after a stop, so the owner gets no Read for a run that was cut short.
        if (complete)
            emit Read();
    });
}

CProductInfoReader::~CProductInfoReader()
{
    m_worker.Stop();
}

CProductInfoReader::Items CProductInfoReader::Layout()
{
    Items items;
    items[0].address = reg::kDriveModel;
    items[1].address = reg::kFuncCodeVersion;
    items[2].address = reg::kMotorModel;
    items[3].address = servicereg::kEncoderResolution;
    // Only the encoder resolution is a 32-bit pair, so only it is read with Read32.
    items[3].pair = true;
    return items;
}

bool CProductInfoReader::Start()
{
    if (m_worker.IsRunning())
        return false;
    // Reset so that the flags from an earlier run cannot remain on items this run does not reach.
    m_items = Layout();
    return m_worker.Start(
        [this] {
            CDriveIo io(m_sys);
            io.SetStopCheck(m_worker.StopCheck());
            for (Item& item : m_items) {
                const RegResult r =
                    item.pair ? io.Read32(item.address, kUserTries) : io.Read(item.address, kUserTries);
                // A stop leaves the remaining items at their Layout defaults, with ok false.
                if (r.stopped)
                    return false;
                // A failed read is recorded with its error, and the loop goes on, so one failure
                // does not hide the other items.
                item.ok = r.ok;
                item.value = r.value;
                item.error = r.error;
            }
            return true;
        },
        QStringLiteral("PRODUCTINFO"));
}
