// The old oscilloscope's recordings: open (CSV and text), save (CSV with a
// parameter snapshot, or the chart as a bitmap) and compare.
#include "oldscope/WaveView.h"

#include "controls/PercentProgressCtrl.h"
#include "controls/TipComboBox.h"
#include "oldscope/ScopeParDlg.h"
#include "oldscope/VirtualScope.h"
#include "oldscope/WaveFiles.h"
#include "oldscope/WaveSnapshot.h"
#include "platform/ProgramDir.h"
#include "platform/TextEncoding.h"
#include "platform/UserPrompt.h"
#include "scope/DisplayControls.h"
#include "scope/ScopeChannelDef.h"
#include "shell/core/IniFile.h"
#include "shell/core/LangText.h"
#include "shell/core/UserFile.h"
#include "shell/core/VelmoraApp.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <cmath>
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

// The system's description of a file error, as long as a message shows it.
void FileError(QWidget* owner, const QString& description, int captionKey)
{
    prompt::MessageBox(description.left(255), ViewText(captionKey), prompt::MB_OK | prompt::MB_ICONWARNING, owner);
}

// The extension from the last "." on, in lower case ("" without one).
QString Extension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return dot > slash ? path.mid(dot).toLower() : QString();
}

const char* const kOpenCsvFirst = "Velmora Scope Files(*.csv)|*.csv|Text Files(*.txt)|*.txt|All Files(*.*)|*.*||";
const char* const kOpenTxtFirst = "Text Files(*.txt)|*.txt|Velmora Scope Files(*.csv)|*.csv|All Files(*.*)|*.*||";
const char* const kSaveFilter = "Velmora Scope Files(*.csv)|*.csv|Bitmap Files(*.bmp)|*.bmp|All Files(*.*)|*.*||";
const char* const kCompareFilter = "Velmora Scope Files(*.csv)|*.csv|All Files(*.*)|*.*||";

// The folder of the last file chosen in a file dialog of this window, for the
// next one to start in; the user's documents (or home) before the first.
QString s_strLastFolder;

QString StartFolder()
{
    if (!s_strLastFolder.isEmpty() && QFileInfo(s_strLastFolder).isDir())
        return s_strLastFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void NoteFolder(const QString& path)
{
    if (!path.isEmpty())
        s_strLastFolder = QFileInfo(path).absolutePath();
}

}  // namespace

bool CWaveView::IsSaving() const
{
    return m_snapshotWorker.IsRunning();
}

// --- open --------------------------------------------------------------------------------------

void CWaveView::OnFileOpen()
{
    prompt::FileRequest request;
    request.open = true;
    request.filter = QString::fromLatin1(s_nLastFileType == 1 ? kOpenTxtFirst : kOpenCsvFirst);
    request.title = ViewText(1);
    // The recordings' folder of path.ini where it is one, else where the last file was chosen.
    const QString recordings = paths::NativePath(CIniFile(paths::ProgramDir() + QStringLiteral("path.ini"))
                                                     .GetString(QStringLiteral("Path"), QStringLiteral("VirtualScopePath"),
                                                                QString()));
    request.initialDir = !recordings.isEmpty() && QFileInfo(recordings).isDir() ? recordings : StartFolder();
    const QString path = prompt::FileDialog(request, this);
    NoteFolder(path);
    // A cancelled dialog or a refused file leaves the view as it was: zoom and compare curves included.
    if (path.isEmpty())
        return;
    const QString extension = Extension(path);
    if (extension != QLatin1String(".csv") && extension != QLatin1String(".txt")) {
        Message(this, 131);
        return;
    }
    StartFileRead(extension == QLatin1String(".csv") ? wavefile::FileRead::Kind::Csv : wavefile::FileRead::Kind::Txt,
                  path);
}

// --- reading on the worker -------------------------------------------------------------------

void CWaveView::StartFileRead(wavefile::FileRead::Kind kind, const QString& path)
{
    if (m_nState != State::Idle || m_bClosing || m_captureWorker.IsRunning())
        return;
    // A pipe, a device or a folder is refused before it is opened: the worker
    // would wait for a pipe's writer, and the window's closing with it.
    if (!userfile::MayOpen(path, ViewText(kind == wavefile::FileRead::Kind::Compare ? 57 : 3), this))
        return;
    // A file of millions of rows takes seconds: it is read on the worker while
    // the progress shows, and the chart changes once it has been read.
    m_readSetUp = ChartSetUp();
    m_readFile.reset();
    const wavefile::CompareSetUp setUp = m_readSetUp;
    m_pReadJob = std::make_unique<CRecordingReadJob>(
        path, [kind, setUp](const QString& file, const CRecordingReadJob::ProgressFn& progress,
                            const CRecordingReadJob::StopFn& stop) {
            const std::optional<wavefile::FileRead> read = wavefile::ReadFile(file, kind, setUp, progress, stop);
            return read ? QVariant::fromValue(*read) : QVariant();
        });
    // The job reports from the worker's thread; the progress and the chart change on this one.
    connect(m_pReadJob.get(), &CRecordingReadJob::Progress, this, &CWaveView::OnReadProgress, Qt::QueuedConnection);
    connect(m_pReadJob.get(), &CRecordingReadJob::RecordingRead, this, &CWaveView::OnFileRead, Qt::QueuedConnection);
    m_progressTitle->setText(ViewText(164));
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    CenterProgress();
    m_wndProgress->show();
    m_wndProgress->raise();
    SetState(State::Reading);
    CRecordingReadJob* job = m_pReadJob.get();
    m_captureWorker.Start([this, job] { return job->Run(m_captureWorker); }, QStringLiteral("WAVE_READ_RECORDING"));
}

void CWaveView::OnReadProgress(int percent)
{
    if (m_nState == State::Reading)
        m_progressBar->setValue(percent);
}

void CWaveView::OnFileRead(const QVariant& read)
{
    m_readFile = read.value<wavefile::FileRead>();
}

void CWaveView::EndFileRead()
{
    const std::unique_ptr<CRecordingReadJob> job = std::move(m_pReadJob);
    const std::optional<wavefile::FileRead> read = std::exchange(m_readFile, std::nullopt);
    m_wndProgress->hide();
    // The progress bar counts a capture's blocks again.
    m_progressBar->setRange(0, wave::kBlocks);
    SetState(State::Idle);
    // A window that closes meanwhile shows nothing more.
    if (!read || !job || m_bClosing)
        return;
    if (read->kind == wavefile::FileRead::Kind::Compare) {
        // The channels shown may have changed while the file was read: it is judged against them as they are.
        if (ChartSetUp().names != m_readSetUp.names) {
            Message(this, 52);
            return;
        }
        ShowCompare(*read);
        return;
    }
    ShowOpened(*read, job->Path());
}

wavefile::CompareSetUp CWaveView::ChartSetUp() const
{
    const CVirtualScope& chart = *m_wndChart;
    return {m_dBasePeriod, chart.m_dTimePerPoint,
            {chart.m_chan[0].m_strName, chart.m_chan[1].m_strName, chart.m_chan[2].m_strName}};
}

void CWaveView::ShowOpened(const wavefile::FileRead& read, const QString& path)
{
    const bool csv = read.kind == wavefile::FileRead::Kind::Csv;
    m_arrLoadNotes.clear();
    if (!ShowFile(read)) {
        // A refusal that said why has said enough.
        if (!m_bLoadReported)
            Message(this, csv ? 2 : 4);
        return;
    }
    if (!m_bNotZoomed)
        OnZoomOut();
    m_wndChart->m_bCompare = 0;
    EnableDisplayControls(true);
    ShowSamples(m_wndChart->m_dTimePerPoint);
    s_nLastFileType = csv ? 0 : 1;
    emit TitleChanged(path);
    if (!m_arrLoadNotes.isEmpty())
        prompt::MessageBox(std::exchange(m_arrLoadNotes, {}).join(QStringLiteral("\n\n")), ViewText(134),
                           prompt::MB_OK | prompt::MB_ICONWARNING, this);
}

bool CWaveView::ShowFile(const wavefile::FileRead& read)
{
    m_bLoadReported = false;
    const bool csv = read.kind == wavefile::FileRead::Kind::Csv;
    if (!read.opened) {
        if (csv)
            FileError(this, read.error, 49);
        else
            prompt::MessageBox(ViewText(95), QString(), prompt::MB_OK, this);
        m_bLoadReported = true;
        return false;
    }
    return csv ? ShowCsv(read.csv) : ShowTxt(read.txt);
}

bool CWaveView::SetPanelParamValue(const QString& code, int value)
{
    for (CParamRecord& record : m_arrPanelParams) {
        if (record.m_strNum == code) {
            record.m_nCurValue = value;
            return true;
        }
    }
    return false;
}

void CWaveView::ReportShortFile(int read, int expected)
{
    if (read < expected)
        prompt::MessageBox(LangFormat("IDS_WaveView_133", read, expected), ViewText(134), prompt::MB_OK, this);
}

QStringList CWaveView::RowNotes(int taken, int held, int announced, int damagedLine)
{
    QStringList notes;
    if (damagedLine > 0)
        notes.append(LangFormat("IDS_WaveView_142", damagedLine));
    else if (held < announced)
        notes.append(LangFormat("IDS_WaveView_133", held, announced));
    // Past the chart's room the rows are there, but not shown.
    if (held > taken && damagedLine == 0)
        notes.append(LangFormat("IDS_WaveView_144", held, taken));
    return notes;
}

bool CWaveView::LoadWaveCsv(const QString& path)
{
    return ShowFile(*wavefile::ReadFile(path, wavefile::FileRead::Kind::Csv));
}

bool CWaveView::ShowCsv(const wavefile::CsvRead& read)
{
    m_bLoadReported = false;
    if (!RefuseCsv(read))
        return false;

    // Accepted: from here on the file's values replace the view's.
    m_tCaptureTime = read.captureTime;
    for (const wavefile::SnapshotRow& row : read.snapshot)
        SetPanelParamValue(row.code, row.value);
    // An open panel shows them too, or its close would hand back what it showed before.
    if (m_pParDlg && m_pParDlg->isVisible())
        m_pParDlg->ShowParameters(m_arrPanelParams);
    m_dBasePeriod = read.basePeriodMs;
    m_nBaseRate = int(1.0 / m_dBasePeriod * 1000);
    SetBasePeriodText();
    // The recording keeps its own time axis; the next capture takes an
    // interval the drive can be sent, and the user hears when that is not the recording's.
    m_wndChart->m_dTimePerPoint = read.msPerPoint;
    bool outside = false;
    m_nSampleInterval = wavefile::RecordingInterval(read.msPerPoint, m_dBasePeriod, &outside);
    if (outside)
        m_arrLoadNotes.append(LangFormat("IDS_WaveView_146", read.msPerPoint, read.basePeriodMs, m_nSampleInterval));
    m_editInterval->setText(QString::number(m_nSampleInterval));
    for (int channel = 0; channel < 3; ++channel)
        ChannelList(channel)->setCurrentIndex(RowForRecordedName(read.names[size_t(channel)]));
    // The chart shows the samples the file has, each channel as far as it
    // goes: no zeros after them.
    m_arrLoadNotes.append(RowNotes(read.rows, read.held, read.points, read.damagedLine));
    for (int channel = 0; channel < 3; ++channel) {
        m_wndChart->m_chan[channel].Reset();
        m_WaveSamples.channel[size_t(channel)] = read.samples[size_t(channel)];
        if (!read.names[size_t(channel)].isEmpty())
            m_wndChart->m_chan[channel].m_nKind = KindOfChannel(ChannelList(channel)->currentText());
    }
    return true;
}

bool CWaveView::RefuseCsv(const wavefile::CsvRead& read)
{
    // What is wrong with the file, by its line: nothing of it is taken.
    const auto refuse = [&](const QString& text) {
        prompt::MessageBox(text, ViewText(141), prompt::MB_OK, this);
        m_bLoadReported = true;
        return false;
    };
    const QByteArray item = read.badItem.toUtf8();
    switch (read.result) {
    case wavefile::CsvResult::Damaged: return refuse(LangFormat("IDS_WaveView_140", read.damagedLine));
    case wavefile::CsvResult::BadPeriod:
        return refuse(LangFormat("IDS_WaveView_148", read.damagedLine, item.constData()));
    case wavefile::CsvResult::BadTime:
        return refuse(LangFormat("IDS_WaveView_150", read.damagedLine, item.constData()));
    case wavefile::CsvResult::NoPoints:
        return refuse(LangFormat("IDS_WaveView_152", read.damagedLine, item.constData()));
    case wavefile::CsvResult::NamesMissing: return refuse(LangFormat("IDS_WaveView_154", read.damagedLine));
    case wavefile::CsvResult::BadDate: return false;
    case wavefile::CsvResult::Loaded: break;
    }
    // Not one usable sample row: the row that is none says so; a file that ends before it is no recording.
    if (read.rows == 0)
        return read.damagedLine > 0 ? refuse(LangFormat("IDS_WaveView_140", read.damagedLine)) : false;
    return true;
}

bool CWaveView::LoadWaveTxt(const QString& path)
{
    return ShowFile(*wavefile::ReadFile(path, wavefile::FileRead::Kind::Txt));
}

bool CWaveView::ShowTxt(const wavefile::TxtRead& read)
{
    m_bLoadReported = false;
    const auto refuse = [&](const QString& text) {
        prompt::MessageBox(text, ViewText(141), prompt::MB_OK, this);
        m_bLoadReported = true;
        return false;
    };
    // Line 4 without a number leaves the open command's own message; a number no capture has is named.
    if (!read.ok)
        return read.periodItem.isEmpty() ? false
                                         : refuse(LangFormat("IDS_WaveView_148", 4, qUtf8Printable(read.periodItem)));
    // Blocks without one sample (or none at all) are no recording.
    const bool anySample = std::any_of(read.samples.begin(), read.samples.end(),
                                        [](const std::vector<double>& samples) { return !samples.empty(); });
    if (!anySample)
        return refuse(read.damagedLine > 0 ? LangFormat("IDS_WaveView_140", read.damagedLine) : ViewText(156));

    // Accepted: what the file holds and where it falls short, each channel with the samples it has.
    for (int channel = 0; channel < read.blocks; ++channel) {
        const int held = read.held[size_t(channel)];
        if (read.cutLine[size_t(channel)] > 0)
            m_arrLoadNotes.append(LangFormat("IDS_WaveView_160", channel + 1, held, wavefile::kMaxSamples,
                                             read.cutLine[size_t(channel)]));
        else if (held < wavefile::kMaxSamples && !(read.damagedLine > 0 && channel + 1 == read.blocks))
            m_arrLoadNotes.append(LangFormat("IDS_WaveView_158", channel + 1, held, wavefile::kMaxSamples));
    }
    if (read.damagedLine > 0)
        m_arrLoadNotes.append(read.nameMissing ? LangFormat("IDS_WaveView_162", read.damagedLine, read.blocks + 1)
                                               : LangFormat("IDS_WaveView_142", read.damagedLine));
    for (int channel = 0; channel < 3; ++channel) {
        m_wndChart->m_chan[channel].Reset();
        m_WaveSamples.channel[size_t(channel)] = read.samples[size_t(channel)];
    }
    m_dBasePeriod = read.basePeriodMs;
    m_nBaseRate = int(1.0 / m_dBasePeriod * 1000);
    SetBasePeriodText();
    m_nSampleInterval = 1;
    m_wndChart->m_dTimePerPoint = m_dBasePeriod;
    m_editInterval->setText(QStringLiteral("1"));
    for (int channel = 0; channel < 3; ++channel) {
        // Channels after the last block of the file stay on their first rows.
        const QString name = channel < read.blocks ? read.names[size_t(channel)] : QString();
        ChannelList(channel)->setCurrentIndex(RowForRecordedName(name));
        m_wndChart->m_chan[channel].m_nKind = KindOfChannel(ChannelList(channel)->currentText());
    }
    return true;
}

// --- save --------------------------------------------------------------------------------------

void CWaveView::OnFileSave()
{
    prompt::FileRequest request;
    request.open = false;
    request.filter = QString::fromLatin1(kSaveFilter);
    request.defaultExt = QStringLiteral("csv");
    request.title = ViewText(6);
    QString path;
    for (;;) {
        request.initialDir = StartFolder();
        path = prompt::FileDialog(request, this);
        if (path.isEmpty())
            return;
        NoteFolder(path);
        if (!QFileInfo::exists(path))
            break;
        if (prompt::MessageBox(ViewText(7), ViewText(8), prompt::MB_YESNO | prompt::MB_ICONQUESTION, this)
            == prompt::IDYES)
            break;
    }
    // The ending decides the format, however it is written.
    const QString extension = Extension(path);
    if (extension == QLatin1String(".bmp"))
        m_wndChart->SaveAsBitmap(path);
    else if (extension == QLatin1String(".csv"))
        SaveWaveCsv(path);
    else
        Message(this, 129);
}

void CWaveView::SaveWaveCsv(const QString& path)
{
    if (!theApp.m_SysParam.m_bConnected) {
        // The file still holds the values last read.
        Message(this, 119);
        WriteWaveCsv(path);
        return;
    }
    if (m_snapshotWorker.IsRunning())
        return;
    m_strSavePath = path;
    m_pSnapshotJob = std::make_unique<CWaveSnapshotJob>(theApp.m_SysParam, m_arrSnapshotParams, this);
    // The job reports from the worker's thread; the file is written on this one.
    connect(m_pSnapshotJob.get(), &CWaveSnapshotJob::ParametersRead, this, &CWaveView::OnSnapshotRead,
            Qt::QueuedConnection);
    CWaveSnapshotJob* job = m_pSnapshotJob.get();
    m_snapshotWorker.Start([this, job] { return job->Run(m_snapshotWorker); }, QStringLiteral("WAVE_SNAPSHOT"));
    emit CommandStateChanged();
}

void CWaveView::OnSnapshotRead(const QList<CParamRecord>& params)
{
    // Records that could not be read keep their previous values.
    m_arrSnapshotParams = params;
}

void CWaveView::OnSnapshotFinished()
{
    if (!m_strSavePath.isEmpty())
        WriteWaveCsv(m_strSavePath);
    m_strSavePath.clear();
    emit CommandStateChanged();
    CheckClosed();
}

bool CWaveView::WriteWaveCsv(const QString& path)
{
    wavefile::CsvContent content;
    content.captureTime = m_tCaptureTime.isValid() ? m_tCaptureTime : QDateTime::currentDateTime();
    for (const CParamRecord& record : m_arrSnapshotParams)
        content.snapshot.append({record.m_strNum, record.m_strName, record.m_nCurValue});
    content.basePeriodMs = m_dBasePeriod;
    content.msPerPoint = m_wndChart->m_dTimePerPoint;
    content.points = m_wndChart->GetMaxPointCount();
    for (int channel = 0; channel < 3; ++channel) {
        const CChannelBuffer& buffer = m_wndChart->m_chan[channel];
        content.names[size_t(channel)] = buffer.m_strName;
        if (buffer.GetCount() > 0)
            content.samples[size_t(channel)].assign(buffer.Data(), buffer.Data() + buffer.GetCount());
    }
    safesave::CSafeFile file(path);
    const bool written = file.Open() && wavefile::WriteCsv(file, content);
    if (!file.Commit(written)) {
        userfile::ReportSaveFailure(path, file.Failed(), ViewText(48), this);
        return false;
    }
    return true;
}

// --- compare -----------------------------------------------------------------------------------

void CWaveView::OnCompare()
{
    if (m_wndChart->GetMaxPointCount() <= 0) {
        Message(this, 9);
        return;
    }
    prompt::FileRequest request;
    request.open = true;
    request.filter = QString::fromLatin1(kCompareFilter);
    request.title = ViewText(11);
    request.initialDir = StartFolder();
    const QString path = prompt::FileDialog(request, this);
    if (path.isEmpty())
        return;
    NoteFolder(path);
    // Only a .csv recording holds what a comparison lines up; a .txt one is said to be refused.
    if (Extension(path) != QLatin1String(".csv")) {
        prompt::MessageBox(LangFormat("IDS_WaveView_166", qUtf8Printable(QDir::toNativeSeparators(path))),
                           ViewText(57), prompt::MB_OK | prompt::MB_ICONWARNING, this);
        return;
    }
    StartFileRead(wavefile::FileRead::Kind::Compare, path);
}

bool CWaveView::LoadWaveCompareCsv(const QString& path)
{
    return ShowCompare(*wavefile::ReadFile(path, wavefile::FileRead::Kind::Compare, ChartSetUp()));
}

bool CWaveView::ShowCompare(const wavefile::FileRead& file)
{
    if (!file.opened) {
        FileError(this, file.error, 57);
        return false;
    }
    CVirtualScope& chart = *m_wndChart;
    const wavefile::Names names = ChartSetUp().names;
    const wavefile::CompareRead& read = file.compare;
    switch (read.result) {
    case wavefile::CompareResult::BadDate: return false;
    case wavefile::CompareResult::Damaged:
        prompt::MessageBox(LangFormat("IDS_WaveView_140", read.damagedLine), ViewText(141), prompt::MB_OK, this);
        return false;
    case wavefile::CompareResult::BasePeriodDiffers: Message(this, 123); return false;
    case wavefile::CompareResult::TimeDiffers: Message(this, 50); return false;
    case wavefile::CompareResult::NamesDiffer: Message(this, 52); return false;
    case wavefile::CompareResult::Loaded: break;
    }
    // The rows the file has, no zeros after them; a file without one is refused.
    const int expected = std::min(read.points, wave::kSamples);
    if (read.rows == 0) {
        if (read.damagedLine > 0)
            prompt::MessageBox(LangFormat("IDS_WaveView_142", read.damagedLine), ViewText(134), prompt::MB_OK, this);
        else
            ReportShortFile(0, std::max(1, expected));
        return false;
    }
    for (int channel = 0; channel < 3; ++channel) {
        CChannelBuffer& compare = chart.m_cmp[channel];
        compare.Reset();
        if (names[size_t(channel)].isEmpty())
            continue;
        const std::vector<double>& samples = read.samples[size_t(channel)];
        compare.AppendVector(samples, int(samples.size()));
        compare.SetName(ViewText(54 + channel) + names[size_t(channel)]);
        compare.SetColour(scopedisplay::kCompareColours[channel]);
        // A channel the file has no sample of leaves the live channel's scale as it is.
        if (samples.empty())
            continue;
        compare.AutoScale();
        CChannelBuffer& live = chart.m_chan[channel];
        const wavescale::Range common = wavescale::CombineRanges({live.m_dRangeLow, live.m_dRangeHigh},
                                                                 {compare.m_dRangeLow, compare.m_dRangeHigh});
        live.SetRange(common.low, common.high);
        compare.SetRange(common.low, common.high);
    }
    chart.m_bCompare = 1;
    chart.Redraw();
    if (read.damagedLine > 0)
        prompt::MessageBox(LangFormat("IDS_WaveView_142", read.damagedLine), ViewText(134), prompt::MB_OK, this);
    else
        ReportShortFile(read.rows, expected);
    return true;
}
