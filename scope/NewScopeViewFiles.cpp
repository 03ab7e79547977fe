// The new oscilloscope's recording files: save, open and compare, and the
// automatic saves of continuous capture (ScopeRecordingFile.h has the format).
#include "scope/NewScopeView.h"

#include "controls/PercentProgressCtrl.h"
#include "controls/TipComboBox.h"
#include "platform/ProgramDir.h"
#include "platform/SafeSave.h"
#include "platform/TextEncoding.h"
#include "platform/UserPrompt.h"
#include "scope/DisplayControls.h"
#include "scope/NewScopeParDlg.h"
#include "scope/ParameterSnapshot.h"
#include "scope/ScopeRecordingFile.h"
#include "scope/VScope.h"
#include "shell/core/IniFile.h"
#include "shell/core/LangText.h"
#include "shell/core/UserFile.h"
#include "shell/core/VelmoraApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QTextStream>

#include <cmath>
#include <utility>

namespace {

QString ViewText(int key)
{
    return GetLangString(QStringLiteral("IDS_NewScopeView_%1").arg(key));
}

const char kOpenFilter[] = "Velmora Scope Files(*.csv)|*.csv|Text Files(*.txt)|*.txt|All Files(*.*)|*.*||";
const char kSaveFilter[] = "Velmora Scope Files(*.csv)|*.csv|Bitmap Files(*.bmp)|*.bmp|All Files(*.*)|*.*||";
const char kCompareFilter[] = "Velmora Scope Files(*.csv)|*.csv|All Files(*.*)|*.*||";

// A compare value may differ from the recording's by this much.
constexpr double kTimeTolerance = 0.001;
// The point counts of a single capture's display: their saves read the drive's parameters.
constexpr int kSingleCaptureLengths[] = {1000, 2000, 4000};

QString Extension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot).toLower();
}

// The folder of the recordings' dialogs: VirtualScopePath of path.ini when it exists.
QString DialogFolder()
{
    const QString folder = CIniFile(paths::ProgramDir() + QStringLiteral("path.ini"))
                               .GetString(QStringLiteral("Path"), QStringLiteral("VirtualScopePath"), QStringLiteral("c:\\"));
    const QString native = paths::NativePath(folder);
    return QFileInfo(native).isDir() ? native : QString();
}

}  // namespace

// --- writing -------------------------------------------------------------------------------

int CNewScopeView::SaveScopeCsv(const QString& path, int readDrive)
{
    if (readDrive && m_nCapture == Capture::Idle) {
        if (!theApp.m_SysParam.m_bConnected) {
            prompt::MessageBox(ViewText(94), ViewText(95), prompt::MB_OK | prompt::MB_ICONWARNING, this);
        } else {
            // The parameters are read on the worker; the file follows.
            m_nCapture = Capture::Snapshot;
            m_strPendingSave = path;
            m_pSnapshotJob = std::make_unique<CSnapshotJob>(theApp.m_SysParam, m_arrSnapshotParams);
            // The values come from the worker's thread; the records belong to this one.
            connect(m_pSnapshotJob.get(), &CSnapshotJob::ParametersRead, this, &CNewScopeView::OnSnapshotRead,
                    Qt::QueuedConnection);
            CSnapshotJob* job = m_pSnapshotJob.get();
            m_worker.Start([this, job] { return job->Run(m_worker); }, QStringLiteral("SCOPE_PARAMETERS"));
            emit CommandStateChanged();
            return 1;
        }
    }
    return WriteRecordingFile(path, readDrive);
}

int CNewScopeView::WriteRecordingFile(const QString& path, int readDrive)
{
    ScopeRecordingHeader header;
    header.readDrive = readDrive ? 1 : 0;
    std::copy(m_ConfigBlock.begin(), m_ConfigBlock.begin() + 10, header.words.begin());
    header.msPerPoint = m_Scope->m_dMsPerPoint;
    header.basePeriod = m_dBasePeriod;
    header.captureTime = m_tCaptureTime.isValid() ? m_tCaptureTime : QDateTime::currentDateTime();
    for (const CParamRecord& record : m_arrSnapshotParams)
        header.params.append({record.m_strNum, record.m_strName, record.m_nCurValue});
    for (int channel = 0; channel < 4; ++channel)
        header.names.append(RecordedName(channel));

    // Written beside the old file and put in its place only when whole; a
    // pipe is refused, never written into (it would wait for its reader).
    safesave::CSafeFile file(path);
    const bool written = file.Open()
                         && scopecsv::WriteRecording(file, header, m_Scope->GetMaxPointCount(), m_Scope->m_Channel,
                                                     m_Scope->m_BitChannel);
    if (!file.Commit(written)) {
        userfile::ReportSaveFailure(path, file.Failed(), ViewText(90), this);
        return 0;
    }
    return 1;
}

void CNewScopeView::OnSnapshotRead(const QList<CParamRecord>& params)
{
    m_arrSnapshotParams = params;
}

void CNewScopeView::WriteAfterSnapshot(bool)
{
    m_nCapture = Capture::Idle;
    const QString path = m_strPendingSave;
    m_strPendingSave.clear();
    // The file says it asked the drive, also when a parameter could not be read.
    WriteRecordingFile(path, 1);
    emit CommandStateChanged();
}

// --- reading -------------------------------------------------------------------------------

int CNewScopeView::FileCode(int channel) const
{
    const uint16_t word = m_ConfigBlock[channel < 2 ? 2 : 3];
    return channel % 2 == 0 ? word >> 8 : word & 0xFF;
}

QString CNewScopeView::RecordedName(int channel) const
{
    const int code = FileCode(channel);
    if (code == 0)
        return QString();
    const QString name = scopefiles::FindNameByCode(m_arrChannelDefs, m_arrBitChannelDefs, code);
    // A code the tables of this language lack: the name the chart holds for it.
    if (name.isEmpty() && (channel < 2 || code >= scopecapture::kFirstAnalogCode))
        return m_Scope->m_Channel[channel].m_strName;
    return name;
}

void CNewScopeView::ShowChannelsOf(const std::array<uint16_t, 10>& words)
{
    m_comboMode->setCurrentIndex(words[0] % 5);
    const int codes[4] = {words[2] >> 8, words[2] & 0xFF, words[3] >> 8, words[3] & 0xFF};
    for (int channel = 0; channel < 4; ++channel) {
        CTipComboBox* list = m_comboChannel[size_t(channel)];
        int index = 0;
        if (codes[channel] != 0) {
            const QString name = scopefiles::FindNameByCode(m_arrChannelDefs, m_arrBitChannelDefs, codes[channel]);
            for (int i = 0; i < list->count() && !name.isEmpty(); ++i) {
                if (list->itemText(i).startsWith(name, Qt::CaseInsensitive)) {
                    index = i;
                    break;
                }
            }
        }
        if (list->count() > 0)
            list->setCurrentIndex(index);
    }
    OnModeChanged();
    OnChannel3Changed();
    OnChannel4Changed();
}

int CNewScopeView::LoadScopeCsv(const QString& path)
{
    return ShowRecording(scopecsv::ReadRecordingFile(path));
}

int CNewScopeView::ShowRecording(const ScopeRecordingRead& read)
{
    m_bLoadReported = false;
    if (!read.opened) {
        prompt::MessageBox(read.error.left(255), ViewText(93), prompt::MB_OK | prompt::MB_ICONERROR, this);
        m_bLoadReported = true;
        return 0;
    }
    const ScopeRecordingHeader& header = read.header;
    if (header.label != ViewText(91) || header.version != QLatin1String("1")) {
        prompt::MessageBox(ViewText(92), QString(), prompt::MB_OK | prompt::MB_ICONWARNING, this);
        m_bLoadReported = true;
        return 0;
    }
    // A header that is not what a recording holds: the line that is not.
    if (header.damagedLine > 0) {
        prompt::MessageBox(LangFormat("IDS_NewScopeView_142", header.damagedLine), ViewText(143),
                           prompt::MB_OK | prompt::MB_ICONWARNING, this);
        m_bLoadReported = true;
        return 0;
    }
    // A date that is none: no recording (the open command says so).
    if (!header.captureTime.isValid())
        return 0;
    // A recording of no samples: its count's line says so.
    if (header.rows <= 0) {
        prompt::MessageBox(LangFormat("IDS_NewScopeView_153", header.lines, header.rows), ViewText(154),
                           prompt::MB_OK | prompt::MB_ICONWARNING, this);
        m_bLoadReported = true;
        return 0;
    }
    // The rows before anything changes: a file without one usable row leaves the window as it was.
    const ScopeRecordingRows& rows = read.rows;
    if (rows.read == 0) {
        if (rows.damagedLine > 0) {
            prompt::MessageBox(LangFormat(rows.namesMissing ? "IDS_NewScopeView_151" : "IDS_NewScopeView_142",
                                          rows.damagedLine),
                               ViewText(143),
                               prompt::MB_OK | prompt::MB_ICONWARNING, this);
            m_bLoadReported = true;
        }
        return 0;
    }

    // Accepted: the view leaves zoom and compare and shows the recording.
    if (m_bZoomPressed)
        OnZoomOut();
    m_Scope->m_bCompare = 0;
    QStringList notes;
    std::copy(header.words.begin(), header.words.end(), m_ConfigBlock.begin());
    m_Scope->m_dMsPerPoint = header.msPerPoint;
    m_dBasePeriod = header.basePeriod;
    // The recording keeps its own time axis; the next capture takes an
    // interval the drive can be sent, and the user hears when that is not
    // the recording's.
    bool clamped = false;
    m_nInterval = scopedisplay::RecordingInterval(header.msPerPoint, header.basePeriod, &clamped);
    if (clamped)
        notes.append(LangFormat("IDS_NewScopeView_140", header.msPerPoint, header.basePeriod, m_nInterval));
    m_editInterval->setText(QString::number(m_nInterval));
    m_nBaseRate = int(1000.0 / header.basePeriod);
    SetRateText();
    m_tCaptureTime = header.captureTime;
    for (const ScopeRecordingParam& param : header.params)
        for (CParamRecord& record : m_arrPanelParams)
            if (record.m_strNum == param.code)
                record.m_nCurValue = param.value;
    // An open panel shows them too, or its close would hand back what it showed before.
    if (m_pParamDlg && m_pParamDlg->isVisible())
        m_pParamDlg->ShowParameters(m_arrPanelParams);

    ShowChannelsOf(header.words);
    ResetChart();
    for (int channel = 0; channel < 4; ++channel) {
        const int code = FileCode(channel);
        if (code == 0)
            continue;
        if (channel >= 2 && code < scopecapture::kFirstAnalogCode) {
            const std::vector<int32_t>& words = rows.bits[size_t(channel - 2)];
            m_Scope->m_BitChannel[channel - 2].AppendVector(words, int(words.size()));
            m_nBitLaneCodes[size_t(channel - 2)] = code;
            ApplyBitSelection(channel - 2);
            continue;
        }
        CChannelBuffer& buffer = m_Scope->m_Channel[channel];
        const std::vector<double>& values = rows.analog[size_t(channel)];
        buffer.AppendVector(values, int(values.size()));
        buffer.SetName(scopefiles::FindChannelName(m_arrChannelDefs, code));
        buffer.SetColour(m_crChannelColour[size_t(channel)]);
        buffer.AutoScale();
        const int row = scopefiles::FindChannelIndex(m_arrChannelDefs, buffer.m_strName);
        buffer.m_nKind = row >= 0 ? m_arrChannelDefs[row].kind : 0;
        FillScaleCombo(ValueCombo(channel), channel);
    }
    FillRecordedTimeAxisCombo(m_comboTimeAxis);
    SetHasData(true);
    EnableZoomLockList(true);
    m_comboTimeAxis->setEnabled(true);
    m_Scope->Redraw();
    ReportShortFile(rows, header.rows, notes);
    return 1;
}

void CNewScopeView::ReportShortFile(const ScopeRecordingRows& rows, int announced, QStringList notes)
{
    // Rows the file lacks or spoils are missing; rows past the chart's room are there but not shown.
    if (rows.damagedLine > 0)
        notes.append(LangFormat("IDS_NewScopeView_144", rows.damagedLine, rows.read, announced));
    else if (rows.held < announced)
        notes.append(LangFormat("IDS_NewScopeView_137", rows.held, announced));
    if (rows.damagedLine == 0 && rows.held > rows.read)
        notes.append(LangFormat("IDS_NewScopeView_148", rows.held, rows.read));
    if (!notes.isEmpty())
        prompt::MessageBox(notes.join(QStringLiteral("\n\n")), ViewText(138), prompt::MB_OK | prompt::MB_ICONWARNING,
                           this);
}

int CNewScopeView::LoadCompareCsv(const QString& path)
{
    return ShowCompare(scopecsv::ReadRecordingFile(path, {}, {}, false));
}

int CNewScopeView::ShowCompare(const ScopeRecordingRead& read)
{
    if (!read.opened) {
        prompt::MessageBox(read.error.left(255), ViewText(108), prompt::MB_OK | prompt::MB_ICONERROR, this);
        return 0;
    }
    const ScopeRecordingHeader& header = read.header;
    auto refuse = [this](int key) {
        prompt::MessageBox(ViewText(key), QString(), prompt::MB_OK | prompt::MB_ICONWARNING, this);
        return 0;
    };
    if (header.label != ViewText(99) || header.version != QLatin1String("1"))
        return refuse(100);
    if (header.damagedLine > 0) {
        prompt::MessageBox(LangFormat("IDS_NewScopeView_142", header.damagedLine), QString(),
                           prompt::MB_OK | prompt::MB_ICONWARNING, this);
        return 0;
    }
    for (size_t k = 0; k < header.words.size(); ++k)
        if (header.words[k] != m_ConfigBlock[k])
            return refuse(101);
    if (std::fabs(header.msPerPoint - m_Scope->m_dMsPerPoint) > kTimeTolerance)
        return refuse(102);
    if (std::fabs(header.basePeriod - m_dBasePeriod) > kTimeTolerance)
        return refuse(103);
    if (header.rows <= 0) {
        prompt::MessageBox(LangFormat("IDS_NewScopeView_153", header.lines, header.rows), QString(),
                           prompt::MB_OK | prompt::MB_ICONWARNING, this);
        return 0;
    }
    const ScopeRecordingRows& rows = read.rows;
    if (rows.read == 0) {
        if (rows.damagedLine > 0) {
            prompt::MessageBox(LangFormat(rows.namesMissing ? "IDS_NewScopeView_151" : "IDS_NewScopeView_142",
                                          rows.damagedLine),
                               QString(),
                               prompt::MB_OK | prompt::MB_ICONWARNING, this);
            return 0;
        }
        return refuse(100);
    }

    ShowChannelsOf(header.words);
    for (CChannelBuffer& channel : m_Scope->m_CompareChannel)
        channel.Reset();
    for (CBitChannelBuffer& channel : m_Scope->m_CompareBitChannel)
        channel.Reset();
    for (int channel = 0; channel < 4; ++channel) {
        const int code = FileCode(channel);
        // Bit channels are never compared.
        if (code == 0 || (channel >= 2 && code < scopecapture::kFirstAnalogCode))
            continue;
        CChannelBuffer& buffer = m_Scope->m_CompareChannel[channel];
        const std::vector<double>& values = rows.analog[size_t(channel)];
        buffer.AppendVector(values, int(values.size()));
        const QString name = scopefiles::FindChannelName(m_arrChannelDefs, code);
        buffer.SetName(ViewText(104 + channel) + QLatin1Char(' ') + name);
        buffer.SetColour(scopedisplay::kCompareColours[channel]);
        buffer.AutoScale();
        const int row = scopefiles::FindChannelIndex(m_arrChannelDefs, name);
        buffer.m_nKind = row >= 0 ? m_arrChannelDefs[row].kind : 0;
    }
    SetHasData(true);
    m_Scope->m_bCompare = 1;
    m_Scope->Redraw();
    ReportShortFile(rows, header.rows, {});
    return 1;
}

// --- commands ------------------------------------------------------------------------------

void CNewScopeView::OnOpenWave()
{
    prompt::FileRequest request;
    request.open = true;
    request.filter = QString::fromLatin1(kOpenFilter);
    request.title = ViewText(34);
    request.initialDir = DialogFolder();
    const QString path = prompt::FileDialog(request, this);
    // A cancelled dialog or a refused file changes nothing: zoom, compare curves and title stay.
    if (path.isEmpty())
        return;
    // Only a recording is read.
    if (Extension(path) != QLatin1String(".csv")) {
        prompt::MessageBox(ViewText(35), ViewText(36), prompt::MB_OK | prompt::MB_ICONWARNING, this);
        return;
    }
    StartRecordingRead(path, false);
}

void CNewScopeView::StartRecordingRead(const QString& path, bool compare)
{
    if (m_nCapture != Capture::Idle || m_bClosing)
        return;
    // A pipe, a device or a folder is refused before it is opened: the worker
    // would wait for a pipe's writer, and the window's closing with it.
    if (!userfile::MayOpen(path, ViewText(compare ? 108 : 36), this))
        return;
    // The file is read on the worker (a large one takes seconds); the
    // controls wait, and the file is shown once it has been read.
    m_nCapture = Capture::Reading;
    m_bReadingCompare = compare;
    m_readRecording.reset();
    LockForJob();
    ShowProgress(150, 100);
    m_pReadJob = std::make_unique<CRecordingReadJob>(path, !compare);
    // The job reports from the worker's thread; the progress and the chart change on this one.
    connect(m_pReadJob.get(), &CRecordingReadJob::Progress, this, &CNewScopeView::OnReadProgress,
            Qt::QueuedConnection);
    connect(m_pReadJob.get(), &CRecordingReadJob::RecordingRead, this, &CNewScopeView::OnRecordingRead,
            Qt::QueuedConnection);
    CRecordingReadJob* job = m_pReadJob.get();
    m_worker.Start([this, job] { return job->Run(m_worker); }, QStringLiteral("SCOPE_OPEN_RECORDING"));
}

void CNewScopeView::OnReadProgress(int percent)
{
    if (m_nCapture == Capture::Reading)
        m_progressBar->setValue(percent);
}

void CNewScopeView::OnRecordingRead(const QVariant& read)
{
    m_readRecording = read.value<ScopeRecordingRead>();
}

void CNewScopeView::EndRecordingRead(bool complete)
{
    const std::unique_ptr<CRecordingReadJob> job = std::move(m_pReadJob);
    const std::optional<ScopeRecordingRead> read = std::exchange(m_readRecording, std::nullopt);
    m_nCapture = Capture::Idle;
    UnlockAfterJob();
    // A window that closes meanwhile shows nothing more.
    if (!complete || !read || !job || m_bClosing)
        return;
    if (m_bReadingCompare) {
        ShowCompare(*read);
        return;
    }
    if (!ShowRecording(*read)) {
        // A refusal that said why has said enough.
        if (!m_bLoadReported)
            prompt::MessageBox(ViewText(35), ViewText(36), prompt::MB_OK | prompt::MB_ICONWARNING, this);
        return;
    }
    ShowFileTitle(job->Path());
}

void CNewScopeView::ShowFileTitle(const QString& path)
{
    for (QWidget* parent = parentWidget(); parent; parent = parent->parentWidget()) {
        if (qobject_cast<QMainWindow*>(parent)) {
            parent->setWindowTitle(QDir::toNativeSeparators(path));
            break;
        }
    }
}

void CNewScopeView::ShowLiveTitle()
{
    // The window's own title, as the main frame gives it: the file shown before is gone.
    ShowFileTitle(GetLangString(QStringLiteral("IDS_MainFrm_10")));
}

void CNewScopeView::OnSaveWave()
{
    prompt::FileRequest request;
    request.open = false;
    request.filter = QString::fromLatin1(kSaveFilter);
    request.defaultExt = QStringLiteral("csv");
    request.title = ViewText(37);
    request.initialDir = DialogFolder();
    QString path;
    for (;;) {
        path = prompt::FileDialog(request, this);
        if (path.isEmpty())
            return;
        if (!QFileInfo::exists(path)
            || prompt::MessageBox(ViewText(38), ViewText(39), prompt::MB_YESNO | prompt::MB_ICONQUESTION, this)
                   == prompt::IDYES)
            break;
    }
    const QString extension = Extension(path);
    if (extension == QLatin1String(".bmp")) {
        m_Scope->SaveAsBitmap(path);
    } else if (extension == QLatin1String(".csv")) {
        const int points = m_Scope->GetMaxPointCount();
        const bool single = std::find(std::begin(kSingleCaptureLengths), std::end(kSingleCaptureLengths), points)
                            != std::end(kSingleCaptureLengths);
        SaveScopeCsv(path, single ? 1 : 0);
    }
}

void CNewScopeView::OnCompare()
{
    if (m_Scope->GetMaxPointCount() == 0) {
        prompt::MessageBox(ViewText(40), ViewText(41), prompt::MB_OK | prompt::MB_ICONWARNING, this);
        return;
    }
    prompt::FileRequest request;
    request.open = true;
    request.filter = QString::fromLatin1(kCompareFilter);
    request.title = ViewText(42);
    request.initialDir = DialogFolder();
    const QString path = prompt::FileDialog(request, this);
    if (path.isEmpty())
        return;
    // Only a recording is compared; a file of another kind is said to be none.
    if (Extension(path) != QLatin1String(".csv"))
        prompt::MessageBox(ViewText(100), QString(), prompt::MB_OK | prompt::MB_ICONWARNING, this);
    else
        StartRecordingRead(path, true);
}

void CNewScopeView::OnHideCompare()
{
    m_Scope->m_bCompare = 0;
    m_Scope->Redraw();
}
