// The new oscilloscope's captures: the single capture and the continuous
// stream on the view's worker, what the chart shows of them, and the flags of
// the system object they hold.
#include "scope/NewScopeView.h"

#include "controls/PercentProgressCtrl.h"
#include "controls/TipComboBox.h"
#include "platform/UserPrompt.h"
#include "scope/DisplayControls.h"
#include "scope/NewScopeCursorDlg.h"
#include "scope/NewScopeParDlg.h"
#include "scope/NewTrigerDlg.h"
#include "scope/ParameterSnapshot.h"
#include "scope/ScopeLog.h"
#include "scope/StreamAppend.h"
#include "scope/VScope.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/core/VelmoraApp.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

namespace {

QString ViewText(int key)
{
    return GetLangString(QStringLiteral("IDS_NewScopeView_%1").arg(key));
}

void ShowMessage(int key, QWidget* owner)
{
    prompt::MessageBox(ViewText(key), ViewText(key + 1), prompt::MB_OK | prompt::MB_ICONWARNING, owner);
}

}  // namespace

// --- what a capture records ---------------------------------------------------------------

ScopeThreadContext CNewScopeView::BuildContext(int mode) const
{
    const int listMode = mode >= scopecapture::kContinuousModeOffset ? mode - scopecapture::kContinuousModeOffset : mode;
    ScopeThreadContext context;
    context.mode = mode;
    for (int channel = 0; channel < 4; ++channel) {
        const QString name = scopecapture::Records(listMode, channel) ? m_comboChannel[size_t(channel)]->currentText()
                                                                      : QStringLiteral("NULL");
        ScopeChannelDef& def = context.channels[size_t(channel)];
        const int row = scopefiles::FindChannelIndex(m_arrChannelDefs, name);
        if (row >= 0) {
            def = m_arrChannelDefs[row];
        } else if (channel >= 2) {
            // A bit channel: only its code is used.
            const int bitRow = scopefiles::FindBitChannelIndex(m_arrBitChannelDefs, name);
            if (bitRow >= 0) {
                def.code = m_arrBitChannelDefs[bitRow].code;
                def.name = name;
            }
        }
    }
    return context;
}

void CNewScopeView::ResetChart()
{
    m_nBitLaneCodes = {0, 0};
    for (CChannelBuffer& channel : m_Scope->m_Channel)
        channel.Reset();
    for (CBitChannelBuffer& channel : m_Scope->m_BitChannel)
        channel.Reset();
    for (CChannelBuffer& channel : m_Scope->m_CompareChannel)
        channel.Reset();
    for (CBitChannelBuffer& channel : m_Scope->m_CompareBitChannel)
        channel.Reset();
}

void CNewScopeView::SetCaptureButton(int id, int textKey)
{
    SetWindowText(Control(id), ViewText(textKey));
}

QString CNewScopeView::AutoSavePath() const
{
    const QString stem = m_strAutoSaveFolder + QLatin1Char('/')
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MMdd_HH-mm-ss"));
    QString path = stem + QStringLiteral(".csv");
    // Two saves within one second must not overwrite each other.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("_%1.csv").arg(n);
    return path;
}

void CNewScopeView::ShowPendingFailure()
{
    if (m_nTooSmallMinimum > 0) {
        const int minimum = m_nTooSmallMinimum;
        m_nTooSmallMinimum = 0;
        prompt::MessageBox(LangFormat("IDS_NewScopeView_61", minimum), ViewText(62),
                           prompt::MB_OK | prompt::MB_ICONWARNING, this);
        m_editInterval->setText(QString::asprintf("%d", minimum));
        m_nInterval = minimum;
        m_editInterval->setFocus();
        m_editInterval->selectAll();
    }
    if (m_arrFailures.isEmpty())
        return;
    const QList<Failure> failures = std::exchange(m_arrFailures, {});
    // One box: the texts in the order they came, under the first one's caption
    // (the next key unless the job named one).
    QStringList texts;
    for (const Failure& failure : failures)
        texts.append(LangFormat(qPrintable(failure.key), failure.value));
    const Failure& first = failures.front();
    const QString caption = first.caption.isEmpty()
                                ? QStringLiteral("IDS_NewScopeView_%1").arg(first.key.section(QLatin1Char('_'), -1).toInt() + 1)
                                : first.caption;
    prompt::MessageBox(texts.join(QStringLiteral("\n\n")), GetLangString(caption), prompt::MB_OK | prompt::MB_ICONWARNING,
                       this);
}

void CNewScopeView::OnCaptureFailed(const QString& key, int value)
{
    m_arrFailures.append({key, QString(), value});
}

void CNewScopeView::OnSingleFailed(const QString& key, const QString& captionKey, int value)
{
    m_arrFailures.append({key, captionKey, value});
}

void CNewScopeView::OnStreamStopUnheard(int error)
{
    // A closing window's own stop follows at once, and its result is what it reports.
    if (!m_bClosing)
        m_arrFailures.append({QStringLiteral("IDS_NewScopeView_132"), QString(), error});
}

void CNewScopeView::OnSampleRateRead(int rate)
{
    m_nBaseRate = rate;
    SetRateText();
    if (rate != 0)
        m_dBasePeriod = 1000.0 / rate;
}

bool CNewScopeView::TakeInterval(bool single)
{
    QString key;
    const int interval = scopedisplay::CheckInterval(m_editInterval->text(), &key);
    if (key.isEmpty()) {
        m_nInterval = interval;
        return true;
    }
    // The drive takes 16 bits: a larger interval would reach it cut, and the
    // time axis would be wrong by as much. The edit shows what it may hold.
    if (single && interval == scopedisplay::kMinInterval) {
        ShowMessage(48, this);
    } else {
        m_editInterval->setText(QString::number(interval));
        prompt::MessageBox(GetLangString(key), ViewText(single ? 49 : 62), prompt::MB_OK | prompt::MB_ICONWARNING, this);
    }
    m_editInterval->setFocus();
    m_editInterval->selectAll();
    return false;
}

// --- continuous capture ---------------------------------------------------------------------

void CNewScopeView::OnContinuousSampling()
{
    if (m_nCapture == Capture::Stream) {
        if (!m_bStopping) {
            // The job sends the stop and ends; the rest follows when it has.
            m_bStopping = true;
            Control(IDC_CONTINUOUS)->setEnabled(false);
            m_worker.RequestStop();
        }
        return;
    }
    if (m_nCapture != Capture::Idle)
        return;
    CSysParam& sys = theApp.m_SysParam;
    if (m_bClosing)
        return;
    if (sys.m_nExclusiveMode == 1) {
        ShowMessage(116, this);
        return;
    }
    if (!sys.m_bConnected) {
        ShowMessage(59, this);
        return;
    }
    if (!TakeInterval(false))
        return;
    // The JOG test run refuses to start from now on; it may have started just now.
    int free = 0;
    if (!sys.m_nExclusiveMode.compare_exchange_strong(free, 2)) {
        if (free == 1)
            ShowMessage(116, this);
        return;
    }
    m_bSetExclusive = true;
    sys.ClaimBusy(CSysSharedFlags::kBusyScopeStream);  // the status poll stays off the line
    m_bSetBusy = true;

    const int mode = std::max(0, m_comboMode->currentIndex());
    ContinuousStart start;
    start.context = BuildContext(mode + scopecapture::kContinuousModeOffset);
    start.interval = m_nInterval;
    start.snapshot = m_arrSnapshotParams;
    m_CaptureContext = start.context;
    for (int channel = 0; channel < 4; ++channel)
        m_nCaptureCodes[size_t(channel)] = start.context.channels[size_t(channel)].code;
    // The recording files carry the first four words of what the stream sent, once it streams.
    std::array<int, 4> codes;
    for (int channel = 0; channel < 4; ++channel)
        codes[size_t(channel)] = m_nCaptureCodes[size_t(channel)];
    m_PendingBlock = scopecapture::BuildConfigBlock(mode, m_nInterval, codes, s_NewTriggerWords);

    m_nCapture = Capture::Stream;
    m_bStreamStarted = false;
    m_bStopping = false;
    m_arrFailures.clear();
    m_nTooSmallMinimum = 0;
    // Channels 3 and 4 as their lists say, while the lists are still enabled
    // (the handlers follow the list's enabling).
    OnChannel3Changed();
    OnChannel4Changed();
    BuildSamplingLockList();
    EnableSamplingLockList(false);
    SetCaptureButton(IDC_CONTINUOUS, 63);

    m_pContinuousJob = std::make_unique<CContinuousJob>(sys, start);
    CContinuousJob* job = m_pContinuousJob.get();
    // The job reports from the worker's thread; the chart and controls change on this one.
    connect(job, &CContinuousJob::SampleRateRead, this, &CNewScopeView::OnSampleRateRead, Qt::QueuedConnection);
    connect(job, &CContinuousJob::ParametersRead, this, &CNewScopeView::OnStreamParameters, Qt::QueuedConnection);
    connect(job, &CContinuousJob::IntervalTooSmall, this, &CNewScopeView::OnIntervalTooSmall, Qt::QueuedConnection);
    connect(job, &CContinuousJob::StreamStarted, this, &CNewScopeView::OnStreamStarted, Qt::QueuedConnection);
    connect(job, &CContinuousJob::FramesReceived, this, &CNewScopeView::OnStreamFrames, Qt::QueuedConnection);
    connect(job, &CContinuousJob::Failed, this, &CNewScopeView::OnCaptureFailed, Qt::QueuedConnection);
    connect(job, &CContinuousJob::StopUnheard, this, &CNewScopeView::OnStreamStopUnheard, Qt::QueuedConnection);
    m_worker.Start([this, job] { return job->Run(m_worker); }, QStringLiteral("SCOPE_CONTISAMPRECVDATA"));
    emit CommandStateChanged();
}

void CNewScopeView::OnStreamParameters(const QList<CParamRecord>& params)
{
    m_arrSnapshotParams = params;
}

void CNewScopeView::OnIntervalTooSmall(int minimum)
{
    // Shown once the controls are unlocked: the edit takes the minimum and the focus.
    m_nTooSmallMinimum = minimum;
}

void CNewScopeView::LabelStreamChannels()
{
    for (int channel = 0; channel < 4; ++channel) {
        const int code = m_nCaptureCodes[size_t(channel)];
        if (code == 0)
            continue;
        if (channel >= 2 && code < scopecapture::kFirstAnalogCode) {
            m_nBitLaneCodes[size_t(channel - 2)] = code;
            ApplyBitSelection(channel - 2);
        } else {
            CChannelBuffer& buffer = m_Scope->m_Channel[channel];
            buffer.SetName(m_CaptureContext.channels[size_t(channel)].name);
            buffer.SetColour(m_crChannelColour[size_t(channel)]);
        }
    }
}

void CNewScopeView::OnStreamStarted()
{
    m_bStreamStarted = true;
    OnZoomOut();
    if (m_pCursorDlg && m_pCursorDlg->isVisible())
        m_pCursorDlg->close();
    m_Scope->m_bShowCoordinates = 0;
    m_Scope->m_bCompare = 0;
    // The time list's points per division follow the stream's time per point.
    m_Scope->m_dMsPerPoint = m_nInterval * m_dBasePeriod;
    FillTimeAxisCombo(m_nInterval);
    OnTimeAxisChanged();
    ResetChart();
    LabelStreamChannels();
    std::copy(m_PendingBlock.begin(), m_PendingBlock.begin() + 4, m_ConfigBlock.begin());
    m_tCaptureTime = QDateTime::currentDateTime();
    ShowLiveTitle();
    m_Scope->m_bNoTimeLabels = 1;
    m_Scope->Redraw();
    emit CommandStateChanged();
}

void CNewScopeView::OnStreamFrames(const StreamFrameBatch& batch)
{
    // Frames a stop overtook still belong to this recording.
    if (m_nCapture != Capture::Stream)
        return;
    for (const StreamFrameSamples& frame : batch)
        AppendContinuousFrame(frame.lost, frame.samples);
    const int count = m_Scope->GetMaxPointCount();
    m_Scope->SetWindow(count - 10 * m_nPointsPerDiv, count);
    if (!m_bHasData)
        SetHasData(true);
}

void CNewScopeView::AppendContinuousFrame(int lost, const ScopeSamples& samples)
{
    const int listMode = m_CaptureContext.mode - scopecapture::kContinuousModeOffset;
    const int points = scopecapture::PointsPerFrame(listMode);
    const scopestream::AppendResult result =
        scopestream::AppendFrame(m_Scope->m_Channel, m_Scope->m_BitChannel, m_nCaptureCodes, points, lost, samples);
    m_Scope->m_dMsPerPoint = m_nInterval * m_dBasePeriod;
    if (!result.full)
        return;
    const QString path = AutoSavePath();
    if (WriteRecordingFile(path, 0))
        m_arrAutoSaves.append(path);
    ResetChart();
    LabelStreamChannels();
    scopestream::AppendRest(m_Scope->m_Channel, m_Scope->m_BitChannel, m_nCaptureCodes, result.rest);
}

void CNewScopeView::EndContinuous(const CContinuousJob* job)
{
    if (job) {
        m_nStreamGood = job->GoodFrames();
        m_nStreamBad = job->BadFrames();
        m_nStreamLost = job->LostFrames();
    }
    if (m_bStreamStarted) {
        // The recording since the last automatic save, even when it holds no row;
        // a closing window says where it went.
        const QString path = AutoSavePath();
        if (WriteRecordingFile(path, 0)) {
            m_arrAutoSaves.append(path);
            if (m_bClosing)
                m_arrCloseNotes.append(LangFormat("IDS_NewScopeView_130", qUtf8Printable(QDir::toNativeSeparators(path))));
        }
    }
    SetCaptureButton(IDC_CONTINUOUS, 58);
    Control(IDC_CONTINUOUS)->setEnabled(true);
    EnableSamplingLockList(true);
    m_Scope->m_bNoTimeLabels = 0;
    m_Scope->Redraw();
    CSysParam& sys = theApp.m_SysParam;
    if (m_bSetBusy) {
        sys.ReleaseBusy(CSysSharedFlags::kBusyScopeStream);
        m_bSetBusy = false;
    }
    if (m_bSetExclusive) {
        sys.ReleaseExclusiveMode(CSysSharedFlags::kExclusiveScopeStream);
        m_bSetExclusive = false;
    }
    m_nCapture = Capture::Idle;
    m_bStreamStarted = false;
    m_bStopping = false;
    emit CommandStateChanged();
}

// --- single capture --------------------------------------------------------------------------

void CNewScopeView::OnSingleSampling()
{
    if (m_nCapture == Capture::Single) {
        if (!m_bStopping) {
            // The job writes the drive's stop and ends; the rest follows when it has.
            m_bStopping = true;
            m_Progress->hide();
            Control(IDC_SINGLE)->setEnabled(false);
            m_worker.RequestStop();
        }
        return;
    }
    if (m_nCapture != Capture::Idle)
        return;
    CSysParam& sys = theApp.m_SysParam;
    if (m_bClosing)
        return;
    if (!sys.m_bConnected) {
        ShowMessage(46, this);
        return;
    }
    if (!TakeInterval(true))
        return;
    // A trigger on a channel this capture no longer records would wait for ever.
    const TriggerSelections& chosen = CNewTrigerDlg::s_Selections;
    if (const int slot = trigger::StaleChannelSlot(s_NewTriggerWords, TriggerSources(), chosen.strChannelA,
                                                   chosen.strChannelB)) {
        const QString& name = (s_NewTriggerWords[0] >> 8) == slot ? chosen.strChannelA : chosen.strChannelB;
        prompt::MessageBox(LangFormat("IDS_NewScopeView_134", qUtf8Printable(name), slot), ViewText(135),
                           prompt::MB_OK | prompt::MB_ICONWARNING, this);
        return;
    }

    const int mode = std::max(0, m_comboMode->currentIndex());
    SingleStart start;
    start.context = BuildContext(mode);
    start.words = s_nScopePoints;
    start.interval = m_nInterval;
    std::array<int, 4> codes;
    for (int channel = 0; channel < 4; ++channel)
        codes[size_t(channel)] = start.context.channels[size_t(channel)].code;
    start.block = scopecapture::BuildConfigBlock(mode, m_nInterval, codes, s_NewTriggerWords);
    m_CaptureContext = start.context;
    m_nCaptureCodes = codes;
    m_PendingBlock = start.block;

    // The status poll leaves the capture's control register alone from now on.
    sys.m_bScopeSampling = 1;
    m_bSetScopeSampling = true;
    m_nCapture = Capture::Single;
    m_bStopping = false;
    m_arrFailures.clear();
    // The chart leaves its zoom and read-outs before the controls are locked
    // (leaving the zoom enables the display controls again).
    OnZoomOut();
    if (m_pCursorDlg && m_pCursorDlg->isVisible())
        m_pCursorDlg->close();
    m_Scope->m_bShowCoordinates = 0;
    m_Scope->m_bCompare = 0;
    // Nothing of the set-up changes while the drive takes it.
    SaveEnabledControls();
    EnableSavedControls(false);
    Control(IDC_CONTINUOUS)->setEnabled(false);
    SetCaptureButton(IDC_SINGLE, 50);

    m_pSingleJob = std::make_unique<CSingleCaptureJob>(sys, start);
    CSingleCaptureJob* job = m_pSingleJob.get();
    // The job reports from the worker's thread; the chart and controls change on this one.
    connect(job, &CSingleCaptureJob::SampleRateRead, this, &CNewScopeView::OnSampleRateRead, Qt::QueuedConnection);
    connect(job, &CSingleCaptureJob::Started, this, &CNewScopeView::OnSingleStarted, Qt::QueuedConnection);
    connect(job, &CSingleCaptureJob::BlockRead, this, &CNewScopeView::OnSamplingProgress, Qt::QueuedConnection);
    connect(job, &CSingleCaptureJob::Decoded, this, &CNewScopeView::OnSingleSamplingDone, Qt::QueuedConnection);
    connect(job, &CSingleCaptureJob::Failed, this, &CNewScopeView::OnSingleFailed, Qt::QueuedConnection);
    m_worker.Start([this, job] { return job->Run(m_worker); }, QStringLiteral("SCOPE_SINGLESAMPRECVDATA"));
    emit CommandStateChanged();
}

void CNewScopeView::OnSingleStarted()
{
    if (m_nCapture != Capture::Single || m_bStopping)
        return;
    // The chart keeps what it shows until the new samples are there: a stop loses nothing.
    m_tPendingTime = QDateTime::currentDateTime();
    // With a trigger set the drive waits for it before it records.
    const bool trigger = m_PendingBlock[4] != 0 || m_PendingBlock[6] != 0;
    ShowProgress(trigger ? 126 : 51, scopecapture::BlockCount(s_nScopePoints));
    m_Scope->Redraw();
    emit CommandStateChanged();
}

void CNewScopeView::OnSamplingProgress(int done, int blocks)
{
    if (m_nCapture != Capture::Single || m_bStopping)
        return;
    m_nProgressKey = 66;
    m_progressTitle->setText(ViewText(66));
    m_progressBar->setRange(0, blocks);
    m_progressBar->setValue(done);
}

void CNewScopeView::ShowProgress(int titleKey, int total)
{
    m_nProgressKey = titleKey;
    m_progressTitle->setText(ViewText(titleKey));
    m_progressBar->setRange(0, total);
    m_progressBar->setValue(0);
    CenterProgress();
    m_Progress->show();
    m_Progress->raise();
}

void CNewScopeView::OnSingleSamplingDone(const ScopeSamples& samples)
{
    // A stop that overtook the last block keeps the chart as it was.
    if (m_nCapture != Capture::Single || m_bStopping)
        return;
    ShowSingleCapture(samples);
    m_Scope->Redraw();
}

void CNewScopeView::EndSingle()
{
    m_Progress->hide();
    SetCaptureButton(IDC_SINGLE, 45);
    EnableSavedControls(true);
    Control(IDC_SINGLE)->setEnabled(true);
    Control(IDC_CONTINUOUS)->setEnabled(true);
    if (m_bSetScopeSampling) {
        theApp.m_SysParam.m_bScopeSampling = 0;
        m_bSetScopeSampling = false;
    }
    m_nCapture = Capture::Idle;
    m_bStopping = false;
    m_Scope->Redraw();
    emit CommandStateChanged();
}

void CNewScopeView::ShowSingleCapture(const ScopeSamples& samples)
{
    const int mode = m_CaptureContext.mode;
    const int shown = scopecapture::ShownPoints(mode, s_nScopePoints);
    // The new recording replaces the old one, compare traces included.
    ResetChart();
    m_ConfigBlock = m_PendingBlock;
    m_tCaptureTime = m_tPendingTime.isValid() ? m_tPendingTime : QDateTime::currentDateTime();
    ShowLiveTitle();
    for (int channel = 0; channel < 4; ++channel) {
        const int code = scopecapture::Records(mode, channel) ? m_nCaptureCodes[size_t(channel)] : 0;
        if (code == 0)
            continue;
        if (channel >= 2 && code < scopecapture::kFirstAnalogCode) {
            m_Scope->m_BitChannel[channel - 2].AppendVector(samples.bits[size_t(channel - 2)], shown);
            m_nBitLaneCodes[size_t(channel - 2)] = code;
            ApplyBitSelection(channel - 2);
            continue;
        }
        CChannelBuffer& buffer = m_Scope->m_Channel[channel];
        buffer.AppendVector(samples.analog[size_t(channel)], shown);
        buffer.SetName(m_CaptureContext.channels[size_t(channel)].name);
        buffer.SetColour(m_crChannelColour[size_t(channel)]);
        buffer.AutoScale();
        SelectScaleText(ValueCombo(channel), channel);
    }
    m_Scope->m_dMsPerPoint = m_nInterval * m_dBasePeriod;
    FillRecordedTimeAxisCombo(m_comboTimeAxis);
    m_comboTimeAxis->setEnabled(true);
    SetHasData(true);
}

// --- the end of a job ------------------------------------------------------------------------

void CNewScopeView::OnWorkerFinished(bool complete)
{
    HandleJobEnd(complete);
    // A closing window goes on with its own stop once the job has ended.
    if (m_bClosing && !m_bClosed) {
        if (m_nCapture == Capture::Idle)
            StartCloseStop();
        else if (m_nCapture == Capture::Closing) {
            FinishClose();
            emit CloseReady();
        }
    }
}

void CNewScopeView::HandleJobEnd(bool complete)
{
    // The ended job goes with this handler; what it starts has jobs of its own.
    const std::unique_ptr<CContinuousJob> continuous = std::move(m_pContinuousJob);
    const std::unique_ptr<CSnapshotJob> snapshot = std::move(m_pSnapshotJob);
    const std::unique_ptr<CSingleCaptureJob> single = std::move(m_pSingleJob);
    const std::unique_ptr<CSampleRateJob> rate = std::move(m_pRateJob);
    const std::unique_ptr<CIoNamesJob> names = std::move(m_pNamesJob);
    switch (m_nCapture) {
    case Capture::Stream: EndContinuous(continuous.get()); break;
    case Capture::Single: EndSingle(); break;
    case Capture::Snapshot: WriteAfterSnapshot(complete); break;
    case Capture::Rate:
        m_nCapture = Capture::Idle;
        UnlockAfterJob();
        break;
    case Capture::Reading: EndRecordingRead(complete); break;
    case Capture::Names:
        m_nCapture = Capture::Idle;
        UnlockAfterJob();
        // The dialog opens once every name was asked; a closing window opens none.
        if (complete && !m_bClosing) {
            if (m_nNamesFor == kNamesForTrigger)
                OpenTriggerDialog(m_ioNames);
            else
                OpenBitPicker(m_nNamesFor, m_nNamesFor == 2 ? m_ioNames.inputs : m_ioNames.outputs);
        }
        break;
    default: break;
    }
    // A closing window reports in its own box.
    if (m_bClosing)
        m_arrFailures.clear();
    else
        ShowPendingFailure();
}

// --- short jobs: the sample rate, the names of the inputs and outputs ---------------------------

void CNewScopeView::LockForJob()
{
    SaveEnabledControls();
    EnableSavedControls(false);
    Control(IDC_SINGLE)->setEnabled(false);
    Control(IDC_CONTINUOUS)->setEnabled(false);
    emit CommandStateChanged();
}

void CNewScopeView::UnlockAfterJob()
{
    m_Progress->hide();
    // The progress bar counts a capture's blocks again.
    m_progressBar->setRange(0, scopecapture::BlockCount(s_nScopePoints));
    if (!m_bClosing) {
        EnableSavedControls(true);
        Control(IDC_SINGLE)->setEnabled(true);
        Control(IDC_CONTINUOUS)->setEnabled(true);
    }
    emit CommandStateChanged();
}

void CNewScopeView::ReadSampleRate()
{
    if (!theApp.m_SysParam.m_bConnected || m_nCapture != Capture::Idle || m_bClosing)
        return;
    m_nCapture = Capture::Rate;
    LockForJob();
    ShowProgress(139, 1);
    m_pRateJob = std::make_unique<CSampleRateJob>(theApp.m_SysParam, scopecapture::kSampleRate, kUserTries);
    // The rate comes from the worker's thread; the label changes on this one.
    connect(m_pRateJob.get(), &CSampleRateJob::RateRead, this, &CNewScopeView::OnSampleRateRead, Qt::QueuedConnection);
    CSampleRateJob* job = m_pRateJob.get();
    m_worker.Start([this, job] { return job->Run(m_worker); }, QStringLiteral("SCOPE_SAMPLE_RATE"));
}

void CNewScopeView::StartNamesRead(int purpose, bool inputs, bool outputs)
{
    if (m_nCapture != Capture::Idle || m_bClosing)
        return;
    m_nCapture = Capture::Names;
    m_nNamesFor = purpose;
    m_ioNames = {};
    m_ioFunctions = {};
    LockForJob();
    m_pNamesJob = std::make_unique<CIoNamesJob>(theApp.m_SysParam, inputs, outputs);
    CIoNamesJob* job = m_pNamesJob.get();
    ShowProgress(127, job->Registers());
    // The job reports from the worker's thread; the progress and the names change on this one.
    connect(job, &CIoNamesJob::RegisterAsked, this, &CNewScopeView::OnNamesAsked, Qt::QueuedConnection);
    connect(job, &CIoNamesJob::NamesRead, this, &CNewScopeView::OnNamesRead, Qt::QueuedConnection);
    connect(job, &CIoNamesJob::FunctionsRead, this, &CNewScopeView::OnFunctionsRead, Qt::QueuedConnection);
    m_worker.Start([this, job] { return job->Run(m_worker); }, QStringLiteral("SCOPE_IO_NAMES"));
}

void CNewScopeView::OnNamesAsked(int done, int total)
{
    m_progressBar->setRange(0, total);
    m_progressBar->setValue(done);
}

void CNewScopeView::OnNamesRead(const QStringList& inputs, const QStringList& outputs)
{
    m_ioNames = {inputs, outputs};
}

void CNewScopeView::OnFunctionsRead(const QList<int>& inputs, const QList<int>& outputs)
{
    m_ioFunctions = {inputs, outputs};
}

// --- closing ---------------------------------------------------------------------------------

bool CNewScopeView::RequestClose()
{
    if (m_bClosed)
        return true;
    if (!m_bClosing)
        BeginClose();
    return m_bClosed;
}

void CNewScopeView::BeginClose()
{
    m_bClosing = true;
    CWindowsAtWork::MarkClosing(this, true);  // the main frame waits for this window
    if (m_pCursorDlg && m_pCursorDlg->isVisible())
        m_pCursorDlg->close();
    if (m_pParamDlg && m_pParamDlg->isVisible())
        m_pParamDlg->close();
    // Nothing is pressed while the window closes.
    for (QWidget* control : findChildren<QWidget*>())
        if (GetDlgCtrlID(control) >= IDC_SCROLL && GetDlgCtrlID(control) <= IDC_CONTINUOUS)
            control->setEnabled(false);
    // Says what the window waits for: a file being read ends first; the
    // drive's capture is stopped only where a drive is connected.
    if (m_nCapture == Capture::Reading)
        ShowProgress(155, 0);
    else if (theApp.m_SysParam.m_bConnected)
        ShowProgress(136, 0);
    emit CommandStateChanged();
    if (m_worker.IsRunning()) {
        // The job ends first (a stream sends its stop; a capture leaves it to
        // the closing stop below, written once); its Finished goes on.
        if (m_pSingleJob)
            m_pSingleJob->LeaveStopToCaller();
        m_bStopping = true;
        m_worker.RequestStop();
        return;
    }
    StartCloseStop();
}

void CNewScopeView::StartCloseStop()
{
    m_nCapture = Capture::Closing;
    if (theApp.m_SysParam.m_bConnected)
        ShowProgress(136, 0);
    m_pStopJob = std::make_unique<CCaptureStopJob>(theApp.m_SysParam);
    CCaptureStopJob* job = m_pStopJob.get();
    m_worker.Start([this, job] { return job->Run(m_worker); }, QStringLiteral("SCOPE_CLOSE"));
}

void CNewScopeView::FinishClose()
{
    // The drive's capture may still run when it did not take the stop; without
    // a connection nobody expects it to.
    if (m_pStopJob && !m_pStopJob->Written() && theApp.m_SysParam.m_bConnected)
        m_arrCloseNotes.append(LangFormat("IDS_NewScopeView_128", m_pStopJob->Error()));
    m_pStopJob.reset();
    m_nCapture = Capture::Idle;
    m_bClosed = true;
    m_Progress->hide();
    if (!m_arrCloseNotes.isEmpty())
        prompt::MessageBox(std::exchange(m_arrCloseNotes, {}).join(QStringLiteral("\n\n")), ViewText(129),
                           prompt::MB_OK | prompt::MB_ICONWARNING, this);
    CWindowsAtWork::MarkClosing(this, false);
}
