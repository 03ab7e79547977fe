// The old oscilloscope's capture (the run command, the worker's reports, the
// messages of its failures) and the display set-up after a capture or a file
// load (automatic scales, linked channels, the time list, the scroll bar).
#include "oldscope/WaveView.h"

#include "controls/PercentProgressCtrl.h"
#include "controls/TipComboBox.h"
#include "oldscope/OldScopeLog.h"
#include "oldscope/ScopeCursorDlg.h"
#include "oldscope/ScopeParDlg.h"
#include "oldscope/VirtualScope.h"
#include "platform/UserPrompt.h"
#include "scope/DisplayControls.h"
#include "shell/core/LangText.h"
#include "shell/core/TextNumber.h"
#include "shell/core/VelmoraApp.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <utility>

namespace {

QString ViewText(int key)
{
    return GetLangString(QStringLiteral("IDS_WaveView_%1").arg(key));
}

void Message(QWidget* owner, int textKey)
{
    prompt::MessageBox(ViewText(textKey), ViewText(textKey + 1), prompt::MB_OK, owner);
}

QStringList Items(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items.append(list->itemText(i));
    return items;
}

// The linked groups of channel codes, in the order they are applied.
const QList<QList<int>>& LinkedGroups()
{
    static const QList<QList<int>> groups = {{7, 8}, {4, 5, 6}, {10, 11, 12}, {1, 2}};
    return groups;
}

}  // namespace

// --- the run command -----------------------------------------------------------------------

void CWaveView::OnRun()
{
    if (!theApp.m_SysParam.m_bConnected) {
        Message(this, 16);
        return;
    }
    if (m_nState == State::Running) {
        StopCapture();
        return;
    }
    if (m_nState != State::Idle)
        return;
    if (std::all_of(m_comboChannel.begin(), m_comboChannel.end(), [](const QComboBox* list) {
            return list->currentIndex() <= 0;
        })) {
        Message(this, 19);
        return;
    }
    const int check = wave::CheckSampleInterval(m_editInterval->text());
    if (check != 0) {
        m_editInterval->setFocus();
        m_editInterval->selectAll();
        Message(this, check == 1 ? 21 : 23);
        return;
    }
    textnum::ParseInt(m_editInterval->text(), &m_nSampleInterval);  // checked above: a whole number in range
    StartCapture();
}

void CWaveView::StartCapture()
{
    CWaveCaptureJob::Setup setup;
    for (int channel = 0; channel < 3; ++channel) {
        // A list on its first row records nothing: code 0, to the drive and the decoder.
        const ScopeChannelDef* row = ChannelList(channel)->currentIndex() > 0 ? ChosenRow(channel) : nullptr;
        setup.channels[size_t(channel)] = row ? *row : ScopeChannelDef();
    }
    setup.interval = m_nSampleInterval;
    setup.basePeriodMs = m_dBasePeriod;
    setup.trigger = m_TriggerBlock;

    if (m_captureWorker.IsRunning())
        return;  // the last capture's worker has not ended yet (the run button waits for it)
    m_pCaptureJob = std::make_unique<CWaveCaptureJob>(theApp.m_SysParam, setup);
    // The job reports from the worker's thread; the view changes on this one.
    connect(m_pCaptureJob.get(), &CWaveCaptureJob::CaptureStarted, this, &CWaveView::OnCaptureStarted,
            Qt::QueuedConnection);
    connect(m_pCaptureJob.get(), &CWaveCaptureJob::SetupFailed, this, &CWaveView::OnSetupFailed,
            Qt::QueuedConnection);
    connect(m_pCaptureJob.get(), &CWaveCaptureJob::SamplingProgress, this, &CWaveView::OnSamplingProgress,
            Qt::QueuedConnection);
    connect(m_pCaptureJob.get(), &CWaveCaptureJob::SamplingDone, this, &CWaveView::OnSamplingDone,
            Qt::QueuedConnection);
    connect(m_pCaptureJob.get(), &CWaveCaptureJob::EndWriteFailed, this, &CWaveView::OnEndWriteFailed,
            Qt::QueuedConnection);
    CWaveCaptureJob* job = m_pCaptureJob.get();
    SetState(State::Starting);
    EnableRunControls(false);
    m_captureWorker.Start([this, job] { return job->Run(m_captureWorker); }, QStringLiteral("WAVE_SAMPRECVDATA"));
}

void CWaveView::OnCaptureStarted()
{
    if (m_nState != State::Starting)
        return;
    OnZoomOut();
    if (m_pCursorDlg && m_pCursorDlg->isVisible())
        m_pCursorDlg->close();
    if (m_bCoordinatesChecked)
        m_wndChart->m_bShowCoords = 0;
    if (m_wndChart->m_bCompare) {
        m_wndChart->m_bCompare = 0;
        for (int channel = 0; channel < 3; ++channel)
            m_wndChart->m_cmp[channel].Reset();
    }
    EnableRunControls(false);
    SetState(State::Running);
    m_tCaptureTime = QDateTime::currentDateTime();
    m_progressTitle->setText(ViewText(30));
    m_progressBar->setValue(0);
    m_wndProgress->show();
    m_wndProgress->raise();
    m_wndChart->Redraw();
}

void CWaveView::StopCapture()
{
    if (m_pCaptureJob)
        m_pCaptureJob->StopSampling();
    ReturnToIdle();
}

void CWaveView::OnSetupFailed(int step, int code)
{
    const QByteArray key = step == 0 ? "IDS_WaveView_25" : "IDS_WaveView_27";
    prompt::MessageBox(LangFormat(key.constData(), code), ViewText(step == 0 ? 26 : 28), prompt::MB_OK, this);
    ReturnToIdle();
}

void CWaveView::OnSamplingProgress(int blocks)
{
    if (m_bClosing)
        return;
    m_progressTitle->setText(ViewText(84));
    m_progressBar->setValue(blocks);
}

void CWaveView::OnSamplingDone(int code, const wave::Samples& samples)
{
    // A closing window shows nothing more.
    if (m_bClosing) {
        ReturnToIdle();
        return;
    }
    if (code == 0) {
        m_WaveSamples = samples;
        ShowSamples();
        // Live data: the window's own title, not a file's.
        emit TitleChanged(GetLangString(QStringLiteral("IDS_MainFrm_9")));
    } else {
        qCInfo(lcOldScope) << "capture ended with code" << code;
        ShowScopeCommError(code);
    }
    ReturnToIdle();
}

void CWaveView::ReturnToIdle()
{
    // A closing window keeps saying what it waits for.
    if (!m_bClosing)
        m_wndProgress->hide();
    EnableRunControls(!m_bClosing);
    if (m_bCoordinatesChecked)
        m_wndChart->m_bShowCoords = 1;
    // A worker that has not ended yet (after a stop it still ends the drive's
    // capture) keeps the run button waiting until it has.
    SetState(m_captureWorker.IsRunning() ? State::Stopping : State::Idle);
    m_wndChart->Redraw();
}

void CWaveView::OnCaptureFinished()
{
    if (m_nState == State::Opening) {
        // A drive that did not answer is taken for one of 8000 Hz.
        if (!m_bRateRead)
            OnBaseRateRead(8000);
        m_pRateJob.reset();
        SetState(State::Idle);
    } else if (m_nState == State::Stopping) {
        SetState(State::Idle);
    } else if (m_nState == State::Starting || m_nState == State::Running) {
        ReturnToIdle();  // a job that ended without its reports (a stop while it started)
    } else if (m_nState == State::Reading) {
        EndFileRead();
    }
    CheckClosed();
}

void CWaveView::OnEndWriteFailed(int code)
{
    // Outside closing the end write's result is not reported; a closing window says the drive may still capture.
    if (m_bClosing)
        m_arrCloseNotes.append(LangFormat("IDS_WaveView_135", code));
}

bool CWaveView::RequestClose()
{
    if (m_bClosed)
        return true;
    if (!m_bClosing) {
        m_bClosing = true;
        CWindowsAtWork::MarkClosing(this, true);  // the main frame waits for this window
        if (m_pCursorDlg && m_pCursorDlg->isVisible())
            m_pCursorDlg->close();
        if (m_pParDlg && m_pParDlg->isVisible())
            m_pParDlg->close();
        EnableRunControls(false);
        m_btnRun->setEnabled(false);
        // A capture ends as the run button ends it: the remaining blocks
        // skipped, then its end write with its tries. A save's parameters stop
        // where they are and the file is written with them.
        if (m_pCaptureJob && m_captureWorker.IsRunning() && m_nState != State::Reading) {
            m_pCaptureJob->StopSampling();
            m_progressTitle->setText(ViewText(137));
            m_wndProgress->show();
            m_wndProgress->raise();
        }
        if (m_snapshotWorker.IsRunning())
            m_snapshotWorker.RequestStop();
        // A file being read is dropped: the reading stops at its next piece.
        if (m_nState == State::Reading)
            m_captureWorker.RequestStop();
        emit CommandStateChanged();
        CheckClosed();
    }
    return m_bClosed;
}

void CWaveView::CheckClosed()
{
    if (!m_bClosing || m_bClosed || m_captureWorker.IsRunning() || m_snapshotWorker.IsRunning())
        return;
    m_bClosed = true;
    m_wndProgress->hide();
    if (!m_arrCloseNotes.isEmpty())
        prompt::MessageBox(std::exchange(m_arrCloseNotes, {}).join(QStringLiteral("\n\n")), ViewText(136),
                           prompt::MB_OK | prompt::MB_ICONWARNING, this);
    CWindowsAtWork::MarkClosing(this, false);
    emit CloseReady();
}

void CWaveView::SetState(State state)
{
    m_nState = state;
    const bool running = state == State::Running || state == State::Starting;
    m_btnRun->setText(ViewText(running ? 29 : 18));
    m_btnRun->setEnabled(!m_bClosing && (state == State::Idle || state == State::Running));
    emit CommandStateChanged();
}

void CWaveView::ShowScopeCommError(int code)
{
    struct Row {
        int code;
        int key;
    };
    static constexpr Row kRows[] = {
        {2, 64},    {4, 66},    {6, 68},    {8, 70},    {16, 72},   {32, 74},      {64, 76},
        {96, 78},   {128, 80},  {0x1000, 58}, {0x1001, 60}, {0x1002, 62}, {wave::kWrongLength, 82},
        {wave::kStalled, 125},
    };
    for (const Row& row : kRows) {
        if (row.code == code) {
            Message(this, row.key);
            return;
        }
    }
    // Any other code still ends the capture with a message, and its number.
    prompt::MessageBox(LangFormat("IDS_WaveView_127", code), ViewText(128), prompt::MB_OK, this);
}

// --- display set-up ----------------------------------------------------------------------------

void CWaveView::SelectDivisionText(int channel)
{
    const CChannelBuffer& buffer = m_wndChart->m_chan[channel];
    const int index = scopedisplay::FindPrefix(Items(DivisionList(channel)),
                                               scopedisplay::DivisionText(buffer.m_dRangeLow, buffer.m_dRangeHigh));
    if (index >= 0)
        DivisionList(channel)->setCurrentIndex(index);
}

void CWaveView::ShowSamples()
{
    ShowSamples(m_nSampleInterval * m_dBasePeriod);
}

void CWaveView::ShowSamples(double msPerPoint)
{
    CVirtualScope& chart = *m_wndChart;
    for (int channel = 0; channel < 3; ++channel) {
        CChannelBuffer& buffer = chart.m_chan[channel];
        buffer.Reset();
        buffer.SetName(QString());
        if (ChannelList(channel)->currentIndex() <= 0)
            continue;
        const std::vector<double>& samples = m_WaveSamples.channel[size_t(channel)];
        buffer.AppendVector(samples, int(samples.size()));
        buffer.SetName(ChannelList(channel)->currentText());
        buffer.SetColour(m_crCh[size_t(channel)]);
        buffer.AutoScale();
        QStringList texts;
        buffer.GetScaleTexts(texts);
        DivisionList(channel)->clear();
        DivisionList(channel)->addItems(texts);
        SelectDivisionText(channel);
    }
    chart.m_crBack = m_crBack;
    chart.m_dTimePerPoint = msPerPoint;
    const QStringList times = wavescale::TimeListTexts(msPerPoint);
    m_comboTimeDiv->clear();
    m_comboTimeDiv->addItems(times);
    // Each recording is shown from its first sample: the window a shorter
    // one left (its start before sample 0) and the bar's place do not carry over.
    chart.SetFirst(0);
    m_scrollWindow->setValue(0);
    chart.SetWindowLength(100);
    const int selected =
        scopedisplay::FindPrefix(times, QString::asprintf("%.4f", msPerPoint * 100));
    if (selected >= 0)
        m_comboTimeDiv->setCurrentIndex(selected);
    // The scroll bar fits the window shown: the whole recording.
    SetScrollRange(100);
    for (const QList<int>& group : LinkedGroups())
        LinkRangeGroup(group);
    for (int channel = 0; channel < 3; ++channel)
        if (ChannelList(channel)->currentIndex() > 0)
            SelectDivisionText(channel);
    chart.Redraw();
    if (m_pCursorDlg && m_pCursorDlg->isVisible())
        m_pCursorDlg->OnCursorRefresh();
}

wavescale::Channels CWaveView::LinkChannels() const
{
    wavescale::Channels channels;
    for (int channel = 0; channel < 3; ++channel) {
        const CChannelBuffer& buffer = m_wndChart->m_chan[channel];
        channels[size_t(channel)] = {buffer.m_strName, {buffer.m_dRangeLow, buffer.m_dRangeHigh}};
    }
    return channels;
}

void CWaveView::ApplyLinkChannels(const wavescale::Channels& channels)
{
    for (int channel = 0; channel < 3; ++channel) {
        const wavescale::Range& range = channels[size_t(channel)].range;
        m_wndChart->m_chan[channel].SetRange(range.low, range.high);
    }
}

void CWaveView::LinkRangeGroup(const QList<int>& codes)
{
    QStringList names;
    for (int code : codes)
        names.append(FindChannelName(code));
    wavescale::Channels channels = LinkChannels();
    wavescale::LinkRangeGroup(channels, names);
    ApplyLinkChannels(channels);
}

void CWaveView::SetScrollRange(int pointsPerDiv)
{
    const int page = 10 * std::max(1, pointsPerDiv);
    const int count = m_wndChart->GetMaxPointCount();
    const int position = m_scrollWindow->value();
    m_scrollWindow->setPageStep(page);
    m_scrollWindow->setRange(0, std::max(0, count - page));
    m_scrollWindow->setValue(std::min(position, m_scrollWindow->maximum()));
    m_scrollWindow->setEnabled(m_scrollWindow->maximum() > 0 && m_bNotZoomed);
}

void CWaveView::OnDivisionChange(int channel)
{
    // The list's own texts; one that is no number changes nothing.
    double division = 0.0;
    if (textnum::ParseDouble(DivisionList(channel)->currentText(), &division))
        m_wndChart->CenterChannel(channel, division);
}

void CWaveView::OnTimeDivChange()
{
    const int points = wavescale::PointsPerDivision(m_comboTimeDiv->currentText(), m_wndChart->m_dTimePerPoint);
    m_wndChart->SetWindowLength(points);
    SetScrollRange(points);
    if (m_pCursorDlg && m_pCursorDlg->isVisible())
        m_pCursorDlg->OnCursorRefresh();
}
