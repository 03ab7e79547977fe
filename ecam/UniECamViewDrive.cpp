// The universal cam view's drive commands: the PUU settings, the cam table
// transfers and the cam function codes.
#include "ecam/UniECamView.h"

#include "ecam/CamTableTransfer.h"
#include "ecam/ECamFuncSetDlg.h"
#include "ecam/EnterNotifyEdit.h"
#include "ecam/PuuSettings.h"
#include "platform/UserPrompt.h"
#include "shell/core/WindowsAtWork.h"
#include "shell/core/LangText.h"
#include "shell/core/VelmoraApp.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>

namespace {

QString ViewText(int n)
{
    return GetLangString(QStringLiteral("IDS_UniECamView_%1").arg(n));
}

// Titled by the command, as the user knows it (its tooltip's name), not by the program.
void Message(QWidget* owner, const QString& text)
{
    prompt::MessageBox(text, GetLangString(QStringLiteral("ID_UNIECAM")).section(QLatin1Char('\n'), 1), prompt::MB_OK,
                       owner);
}

// The name of a drive point's field in the messages: the table's column titles.
int FieldKey(camtable::ConversionError::Field field)
{
    switch (field) {
    case camtable::ConversionError::Field::Master: return 4;
    case camtable::ConversionError::Field::Slave: return 5;
    default: return 6;
    }
}

}  // namespace

void CUniECamView::OnFuncCodeSettings()
{
    // Modal, without a parent window.
    CECamFuncSetDlg dialog(nullptr);
    dialog.exec();
}

// --- PUU settings ----------------------------------------------------------------------------------

QLineEdit* CUniECamView::PuuEdit(int field) const
{
    switch (puu::Field(field)) {
    case puu::Field::SlavePulses: return m_editSlavePulses;
    case puu::Field::SlaveUnits: return m_editSlaveUnits;
    case puu::Field::MasterPulses: return m_editMasterPulses;
    default: return m_editMasterUnits;
    }
}

static puu::Texts PuuTexts(const CUniECamView& view)
{
    return {view.m_editSlavePulses->text(), view.m_editSlaveUnits->text(), view.m_editMasterPulses->text(),
            view.m_editMasterUnits->text()};
}

bool CUniECamView::CheckPulseTexts()
{
    const puu::Check check = puu::CheckTexts(PuuTexts(*this));
    if (check.Ok())
        return true;
    Message(this, ViewText(check.key));
    FocusEdit(PuuEdit(int(check.field)), check.key != 10);
    return false;
}

bool CUniECamView::CheckPuuSettings(puu::Values* values)
{
    if (!CheckPulseTexts())
        return false;
    const puu::Check check = puu::CheckRanges(PuuTexts(*this), values);
    if (check.Ok())
        return true;
    Message(this, ViewText(check.key));
    FocusEdit(PuuEdit(int(check.field)), true);
    return false;
}

void CUniECamView::ShowPuuSettings(const puu::Values& values)
{
    m_editMasterUnits->setText(QString::number(values.masterUnits));
    m_editMasterPulses->setText(QString::number(int(values.masterPulses)));
    m_editSlaveUnits->setText(QString::number(values.slaveUnits));
    m_editSlavePulses->setText(QString::number(int(values.slavePulses)));
}

// --- transfers ---------------------------------------------------------------------------------------

void CUniECamView::ConnectTransfer()
{
    if (m_pTransfer)
        return;
    m_pTransfer = std::make_unique<CCamTableTransfer>(theApp.m_SysParam, this);
    CCamTableTransfer* t = m_pTransfer.get();
    m_jobs.Watch(t->Worker());
    // Queued: the transfer emits these on its worker's thread.
    connect(t, &CCamTableTransfer::WriteProgress, this, &CUniECamView::OnWriteProgress, Qt::QueuedConnection);
    connect(t, &CCamTableTransfer::WriteDone, this, &CUniECamView::OnWriteDone, Qt::QueuedConnection);
    connect(t, &CCamTableTransfer::PuuRead, this, &CUniECamView::ShowPuuSettings, Qt::QueuedConnection);
    connect(t, &CCamTableTransfer::ReadCount, this, [this](int count) { m_progressBar->setRange(0, count); },
            Qt::QueuedConnection);
    connect(t, &CCamTableTransfer::ReadProgress, this, &CUniECamView::OnReadProgress, Qt::QueuedConnection);
    connect(t, &CCamTableTransfer::ReadDone, this, &CUniECamView::OnReadDone, Qt::QueuedConnection);
    // Finished comes on this thread, after every signal of the job.
    connect(t, &CCamTableTransfer::Finished, this, &CUniECamView::HideTransferPanel);
}

bool CUniECamView::IsTransferring() const
{
    return m_pTransfer && m_pTransfer->IsRunning();
}

void CUniECamView::StopTransfer()
{
    if (m_pTransfer)
        m_pTransfer->Stop();
}

bool CUniECamView::AgreeToClose()
{
    if (m_jobs.IsClosed() || m_jobs.IsClosing())
        return true;
    // A close asked while this one's question is open (the main frame's Exit)
    // leaves the answer to that question: the user is asked once.
    if (m_bAskingToClose)
        return false;
    if (!IsTransferring())
        return true;
    // A write that has ended, whose report waits in the queue, needs no
    // question: its report says what the drive holds.
    if (m_bWriteRunning)
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (!m_bWriteRunning || m_bStopAsked)
        return true;
    int answer = prompt::IDNO;
    m_bCloseQuestionWithdrawn = false;
    {
        const QScopedValueRollback<bool> asking(m_bAskingToClose, true);
        // Titled with what closes it: the main frame's command, else the window itself.
        const QString command = CWindowsAtWork::Command();
        answer = prompt::MessageBox(ViewText(65), command.isEmpty() ? ViewText(60) : command,
                                    prompt::MB_YESNO | prompt::MB_ICONQUESTION, this);
    }
    // A write that ended while asked took the question back (OnWriteDone):
    // nothing is left to stop, and the window closes as it was told to.
    if (answer != prompt::IDYES && !m_bCloseQuestionWithdrawn) {
        ShowWriteEnd();  // the write ended while the user was asked: it is said now
        return false;
    }
    return true;
}

bool CUniECamView::RequestClose()
{
    if (m_jobs.IsClosed())
        return true;
    if (m_bAskingToClose || m_jobs.IsClosing())
        return false;
    if (!IsTransferring() && !m_pendingWriteEnd)
        return true;
    if (!CWindowsAtWork::HasAgreed(this) && !AgreeToClose())
        return false;
    // A read (it changes nothing in the drive) or a write the user lets go
    // ends after its request in progress; its end (come meanwhile, or to
    // come) is said in the closing's end.
    m_jobs.Close();
    return m_jobs.IsClosed();
}

void CUniECamView::OnStopTransfer()
{
    if (m_pTransfer)
        m_pTransfer->RequestStop();
    m_bStopAsked = true;
    m_btnStop->setEnabled(false);
}

void CUniECamView::OnWritePoints()
{
    if (IsTransferring())
        return;
    puu::Values settings;
    if (!CheckPuuSettings(&settings))
        return;
    CSysParam& sys = theApp.m_SysParam;
    if (!sys.m_bConnected) {
        Message(this, ViewText(8));
        return;
    }
    // Everything the drive cannot take is refused before the first request.
    const std::vector<CamKeyPoint> points = m_cam.Points();
    if (points.size() > size_t(camtable::kMaxPoints)) {
        Message(this, ViewText(37));
        return;
    }
    if (const int bad = FirstPointNotIncreasing(points); bad >= 0) {
        Message(this, LangFormat("IDS_UniECamView_62", bad + 1, points[size_t(bad)].x, bad, points[size_t(bad - 1)].x));
        return;
    }
    std::vector<camtable::CamDrivePoint> drivePoints;
    camtable::ConversionError error;
    if (!camtable::ToDrive(points, &drivePoints, &error)) {
        Message(this, LangFormat("IDS_UniECamView_45", error.point + 1, qUtf8Printable(ViewText(FieldKey(error.field))),
                                 error.value, error.min, error.max));
        return;
    }
    ConnectTransfer();
    ShowTransferPanel(ViewText(49), int(drivePoints.size()));
    m_bWriteRunning = m_pTransfer->StartWrite(settings, std::move(drivePoints));
    if (!m_bWriteRunning)
        HideTransferPanel();
}

void CUniECamView::OnReadPoints()
{
    if (IsTransferring())
        return;
    if (!theApp.m_SysParam.m_bConnected) {
        Message(this, ViewText(8));
        return;
    }
    ConnectTransfer();
    m_bWriteRunning = false;
    ShowTransferPanel(ViewText(50), 0);
    if (!m_pTransfer->StartRead())
        HideTransferPanel();
}

void CUniECamView::ShowTransferPanel(const QString& caption, int count)
{
    m_bStopAsked = false;
    m_progressCaption->setText(caption);
    m_btnStop->setText(ViewText(48));
    m_btnStop->setEnabled(true);
    m_progressBar->setRange(0, count);
    m_progressBar->setValue(0);
    m_btnWrite->setEnabled(false);
    m_btnRead->setEnabled(false);
    LayoutControls();
    m_wndProgress->show();
    m_wndProgress->raise();
    emit TransferRunning(true);
}

void CUniECamView::HideTransferPanel()
{
    m_wndProgress->hide();
    m_btnRead->setEnabled(true);
    EnablePuuEdits(!m_editUnit->text().isEmpty());
    emit TransferRunning(false);
}

void CUniECamView::OnWriteProgress(int index)
{
    m_progressBar->setValue(index + 1);
}

void CUniECamView::OnReadProgress(int index)
{
    m_progressBar->setValue(index + 1);
}

void CUniECamView::OnWriteDone(int result, const CCamTableTransfer::Written& written)
{
    m_wndProgress->hide();
    m_bWriteRunning = false;
    m_pendingWriteEnd = WriteEnd{result, written};
    // The close question ("the drive then holds only part of the new table")
    // is no longer true: it goes rather than stay on screen.
    if (m_bAskingToClose) {
        m_bCloseQuestionWithdrawn = true;
        prompt::WithdrawMessage(this);
    }
    // While the user is asked whether to close, the answer comes first; a
    // closing window says it once the transfer has ended.
    if (!m_bAskingToClose && !m_jobs.IsClosing())
        ShowWriteEnd();
}

void CUniECamView::ShowWriteEnd()
{
    if (!m_pendingWriteEnd)
        return;
    const WriteEnd end = *m_pendingWriteEnd;
    m_pendingWriteEnd.reset();
    const CCamTableTransfer::Written& written = end.written;
    // Each end says what the drive holds now.
    switch (end.result) {
    case CCamTableTransfer::kDone: Message(this, ViewText(39)); break;
    case CCamTableTransfer::kCommFailure:
        // The count was written before the points: it already names the new table.
        // A port that went away is named as such, not as a drive that did not answer.
        if (written.portLost)
            Message(this, LangFormat("IDS_UniECamView_79", written.points, written.total, theApp.m_SysParam.m_nComNum,
                                     written.total));
        else
            Message(this, LangFormat("IDS_UniECamView_38", written.points, written.total, written.total));
        break;
    case CCamTableTransfer::kTooManyPoints: Message(this, ViewText(37)); break;
    case CCamTableTransfer::kPuuFailure: Message(this, LangFormat("IDS_UniECamView_9", written.puuSettings)); break;
    case CCamTableTransfer::kCountFailure: Message(this, ViewText(23)); break;
    case CCamTableTransfer::kStopped:
        // Its old table untouched, or the new count over part of the new points.
        if (written.count)
            Message(this, LangFormat("IDS_UniECamView_51", written.points, written.total, written.total));
        else
            Message(this, LangFormat("IDS_UniECamView_61", written.puuSettings));
        break;
    default: break;  // the transfer showed its own message
    }
}

void CUniECamView::OnReadDone(int result, const std::vector<camtable::CamDrivePoint>& points)
{
    m_wndProgress->hide();
    if (m_jobs.IsClosing())
        return;  // a read the closing stopped: the window goes with the cam it had
    switch (result) {
    case CCamTableTransfer::kDone: {
        LoadDrivePoints(points);
        // A table whose master positions do not increase is shown as the drive
        // holds it; said now, not first at a Save or Write that refuses it.
        const std::vector<CamKeyPoint> read = m_cam.Points();
        if (const int bad = FirstPointNotIncreasing(read); bad >= 0)
            Message(this, LangFormat("IDS_UniECamView_73", bad + 1, read[size_t(bad)].x, bad, read[size_t(bad - 1)].x));
        else
            Message(this, ViewText(42));
        break;
    }
    case CCamTableTransfer::kCommFailure: Message(this, ViewText(43)); break;
    case CCamTableTransfer::kStopped: Message(this, ViewText(52)); break;
    default: break;
    }
}

void CUniECamView::LoadDrivePoints(const std::vector<camtable::CamDrivePoint>& points)
{
    m_cam.SetPoints(camtable::FromDrive(points));
    ShowMasterLengthOfCam();
    RecomputeCurves();
    FillPointGrid();
    AutoScaleCurves();
}
