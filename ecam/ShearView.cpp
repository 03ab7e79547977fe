// The shear designers' common view: construction, layout, the machine
// picture, the cam inputs and the curve window. The DI/DO row, the
// simulation switch and the line speed are in ShearViewIo.cpp.
#include "ecam/ShearView.h"

#include "controls/EnterEdit.h"
#include "controls/ImageButton.h"
#include "ecam/CurveWnd.h"
#include "ecam/EcamLog.h"
#include "ecam/FJIOputDlg.h"
#include "ecam/ShearSettingsDlg.h"
#include "ecam/ShearIoMonitor.h"
#include "platform/HotSpotImage.h"
#include "platform/ProgramDir.h"
#include "platform/UserPrompt.h"
#include "shell/core/ControlId.h"
#include "shell/core/DriveIo.h"
#include "shell/core/LangText.h"
#include "shell/core/VelmoraApp.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int kPictureHighlight = 82;  // the hot spot under the mouse keeps 82 % of its picture
constexpr int kCurveAlign = 10;        // the curve area's width is a multiple of this
constexpr int kRefreshTop = 375;
constexpr int kSimulateTop = 410;
constexpr int kMonitorTop = 440;
constexpr int kSwitchLeft = 10;
constexpr QSize kSwitchSize(130, 26);
constexpr QSize kRefreshSize(130, 26);
constexpr int kIoGap = 70;             // between the monitor switch and the lamps
constexpr int kSwitchColourShift = 30;

const int kIndexesMetaType = qRegisterMetaType<QList<int>>();

}  // namespace

CShearView::CShearView(const ShearViewTraits& traits, QWidget* parent)
    : QWidget(parent), m_traits(traits), m_jobs(QStringLiteral("SHEAR"), this)
{
    Q_UNUSED(kIndexesMetaType);
    // Queued: the jobs emit these on the worker's thread.
    connect(this, &CShearView::InputsRead, this, &CShearView::OnInputsRead, Qt::QueuedConnection);
    connect(this, &CShearView::SimulationWritten, this, &CShearView::OnSimulationWritten, Qt::QueuedConnection);
    // The closing has nothing to write: the monitor and the job that runs end, then the window goes.
    m_jobs.Watch(m_ioWorker);
    // The monitor's worker runs while the window is open; it reads the drive only while the switch is on.
    m_jobs.SetWatchedAtWork([this] { return m_bIoMonitor && m_ioWorker.IsRunning(); });
    connect(&m_jobs, &CDriveJobQueue::Closed, this, [this] {
        // Queued: a close that ended at once has returned to the frame first.
        QMetaObject::invokeMethod(this, &CShearView::CloseReady, Qt::QueuedConnection);
    });
}

CShearView::~CShearView()
{
    StopDriveWork();
}

void CShearView::CreateControls()
{
    CreatePicture();

    m_staticCurve = new QFrame(this);
    m_staticCurve->setFrameShape(QFrame::Box);
    SetDlgCtrlID(m_staticCurve, m_traits.curveStaticId);
    m_curveWnd = new CCurveWnd(this);
    SetDlgCtrlID(m_curveWnd, IDC_CURVE);
    connect(m_curveWnd, &CCurveWnd::CurveMenu, this, &CShearView::OnCurveMenu);

    m_btnRefresh = new QPushButton(QStringLiteral("Refresh"), this);
    SetDlgCtrlID(m_btnRefresh, m_traits.refreshId);
    m_btnRefresh->setGeometry(QRect(QPoint(kCurveLeft, kRefreshTop), kRefreshSize));
    connect(m_btnRefresh, &QPushButton::clicked, this, &CShearView::OnRefreshCurve);

    m_btnSimulate = new CImageButton(this, CImageButton::BS_AUTOCHECKBOX);
    SetDlgCtrlID(m_btnSimulate, IDC_SIMULATE);
    m_btnSimulate->setText(QStringLiteral("Simulation"));
    m_btnSimulate->setGeometry(QRect(QPoint(kSwitchLeft, kSimulateTop), kSwitchSize));
    m_btnMonitor = new CImageButton(this, CImageButton::BS_AUTOCHECKBOX);
    SetDlgCtrlID(m_btnMonitor, IDC_MONITOR);
    m_btnMonitor->setText(QStringLiteral("I/O monitor"));
    m_btnMonitor->setGeometry(QRect(QPoint(kSwitchLeft, kMonitorTop), kSwitchSize));
    for (CImageButton* b : {m_btnSimulate, m_btnMonitor}) {
        b->SetIcons(kSwitchIcon, kSwitchRestIcon);
        b->ShiftColor(CImageButton::kColorBackHot, kSwitchColourShift, true);
    }
    connect(m_btnSimulate, &QPushButton::clicked, this, &CShearView::OnSimulateSwitch);
    connect(m_btnMonitor, &QPushButton::clicked, this, &CShearView::OnMonitorSwitch);

    for (int i = 0; i < kLampCount; ++i) {
        const bool isDi = i < sheario::kDiCount;
        m_labelIo[i] = new QLabel(this);
        m_labelIo[i]->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        m_labelIo[i]->setWordWrap(true);
        SetDlgCtrlID(m_labelIo[i], IDC_FIRST_LABEL + 2 * i);
        m_btnIo[i] = new CImageButton(this);
        m_btnIo[i]->SetAlignment(CImageButton::kImageAbove, false);
        m_btnIo[i]->EnableBorder(false, false);
        m_btnIo[i]->setFocusPolicy(Qt::NoFocus);
        m_btnIo[i]->setText(isDi ? QStringLiteral("DI%1").arg(i + 1)
                                 : QStringLiteral("DO%1").arg(i - sheario::kDiCount + 1));
        SetDlgCtrlID(m_btnIo[i], IDC_FIRST_LAMP + 2 * i);
    }
    LoadIoCodes();
    ShowDiIndicators();
    ShowDoIndicators();
    ResetIoIndicators();
    LayoutIoIndicators(m_btnMonitor->width() + kIoGap, kSimulateTop);
    UpdateDiLabels();
    UpdateDoLabels();
    LayoutCurve();
    TranslateView(this, m_traits.formId);
    // The opening's drive work starts once the frame around the view stands.
    QTimer::singleShot(0, this, &CShearView::OnInitialUpdate);
}

void CShearView::CreatePicture()
{
    m_picture = new CHotSpotImage(this);
    SetDlgCtrlID(m_picture, m_traits.pictureId);
    m_picture->setGeometry(0, 0, kPictureWidth, kPictureHeight);
    SetPictureByLanguage(theApp.m_strLanguage);
    connect(m_picture, &CHotSpotImage::HotSpotClicked, this, &CShearView::OnPictureClick);
    // Every press on the picture takes the speed edit's text, as leaving the edit would.
    connect(m_picture, &CHotSpotImage::Pressed, this, [this] { OnLineSpeedChanged(); });

    m_editSpeed = new CEnterEdit(m_picture);
    SetDlgCtrlID(m_editSpeed, IDC_SPEED_EDIT);
    m_editSpeed->setGeometry(m_traits.speedEdit);
    connect(m_editSpeed, &CEnterEdit::EditEnter, this, [this] { OnLineSpeedChanged(); });
}

void CShearView::SetPictureByLanguage(const QString& language)
{
    if (const int id = PictureOf(language)) {
        // Built into the program; a picture beside it in res/pictures may stand in.
        const QString name = QStringLiteral("%1.png").arg(id);
        const QString resource = QStringLiteral(":/res/pictures/") + name;
        m_picture->LoadPng(QFile::exists(resource) ? resource : paths::ProgramDir() + QStringLiteral("res/pictures/") + name);
    }
    m_picture->SetBackgroundColor(Qt::white);
    m_picture->SetHighlight(kPictureHighlight, 0);
    RegisterHotSpots();
}

void CShearView::OnPictureClick(int id)
{
    OpenSettings(id);
    update();
}

void CShearView::LayoutCurve()
{
    // From x 605 to the right edge, the width a multiple of 10.
    int right = width();
    right -= (right - kCurveLeft) % kCurveAlign;
    const QRect area(QPoint(kCurveLeft, 0), QPoint(std::max(right, kCurveLeft + kCurveAlign) - 1, kCurveHeight - 1));
    m_staticCurve->setGeometry(area);
    m_curveWnd->setGeometry(area);
}

void CShearView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_curveWnd)
        LayoutCurve();
}

bool CShearView::focusNextPrevChild(bool)
{
    return true;  // Tab moves nowhere in the designer
}

void CShearView::OnInitialUpdate()
{
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    if (theApp.m_SysParam.m_bConnected)
        ReadCamInputsFromDrive();  // the cam follows when the read ends
    else
        LoadAndCompute();
    StartIoMonitor();
}

void CShearView::LoadAndCompute()
{
    LoadCamInputs();
    m_editSpeed->setText(QString::asprintf("%.1f", m_dLineSpeed));
    if (CheckCamFeasible())
        ComputeCam();
}

// --- the cam ---------------------------------------------------------------------------------------

void CShearView::ReadCamInputsFromDrive()
{
    CSysParam& sys = theApp.m_SysParam;
    if (!sys.m_bConnected)
        return;
    const QList<shearinputs::IndexedRecord> records = shearinputs::DriveRecords(sys.m_arrParams, DriveInputCodes());
    QList<int> indexes;
    QList<CParamRecord> copies;
    for (const shearinputs::IndexedRecord& r : records) {
        indexes.append(r.index);
        copies.append(r.record);
    }
    RunDriveJob([this, indexes, copies](CDriveIo& io, const CDriveWorker&) {
        const shearparams::Outcome outcome = shearparams::Read(io, copies, shearparams::Access::ByWidth);
        emit InputsRead(indexes, outcome);
    });
}

void CShearView::OnInputsRead(const QList<int>& indexes, const shearparams::Outcome& outcome)
{
    // The values read (all, or those before a failure, which ends the read
    // without a message) go into the table; the values as they came from the drive.
    QList<CParamRecord>& table = theApp.m_SysParam.m_arrParams;
    const QStringList codes = DriveInputCodes();
    QStringList read;
    for (int i = 0; i < outcome.values.size() && i < indexes.size(); ++i) {
        const int index = indexes[i];
        if (index >= 0 && index < table.size() && codes.contains(table[index].m_strNum)) {
            table[index].m_nCurValue = outcome.values[i];
            read.append(table[index].m_strNum);
        }
    }
    HoldTableValues(read);
    if (outcome.kind == shearparams::Outcome::ReadFailed)
        qCDebug(lcEcam) << "shear inputs: the drive did not answer for record" << outcome.index << "of" << indexes.size();
    if (outcome.kind != shearparams::Outcome::Stopped)
        LoadAndCompute();
}

void CShearView::OnRefreshCurve()
{
    // The edit's speed as the edit itself takes it: a text that is no speed is refused with its message.
    double speed = 0.0;
    if (!TakeLineSpeedText(&speed))
        return;
    m_dLineSpeed = speed;
    LoadCamInputs();
    if (CheckCamFeasible())
        ComputeCam();
}

void CShearView::OnSettingsApplied()
{
    LoadCamInputs();
    if (CheckCamFeasible())
        ComputeCam();
}

void CShearView::ShowCurves(const std::vector<std::pair<double, double>>& position,
                            const std::vector<std::pair<double, double>>& velocity, double velocityScale)
{
    m_arrPosPoints = position;
    m_arrVelPoints = velocity;
    m_curveWnd->SetData(m_arrPosPoints, m_arrVelPoints, velocityScale);
}

void CShearView::OnCurveMenu()
{
    QMenu menu(this);
    QAction* action = menu.addAction(KeyText(m_curveWnd->m_bShowCursor ? m_traits.cursorShownKey
                                                                        : m_traits.cursorHiddenKey));
    action->setData(int(ID_CURVE_CURSOR));
    connect(action, &QAction::triggered, this, &CShearView::OnCurveMenuToggle);
    menu.exec(QCursor::pos());
}

void CShearView::OnCurveMenuToggle()
{
    m_curveWnd->m_bShowCursor = m_curveWnd->m_bShowCursor ? 0 : 1;
    m_curveWnd->update();
}

// --- messages, language, drive jobs ------------------------------------------------------------------

QString CShearView::KeyText(int key) const
{
    return GetLangString(QStringLiteral("IDS_%1_%2").arg(QLatin1String(m_traits.keyOwner)).arg(key));
}

void CShearView::Message(int key, const QString& text)
{
    prompt::MessageBox(text.isEmpty() ? KeyText(key) : text, KeyText(key + 1), prompt::MB_OK, this);
}

void CShearView::HoldTableValues(const QStringList& codes)
{
    for (const QString& code : codes) {
        for (const CParamRecord& record : theApp.m_SysParam.m_arrParams) {
            if (record.m_strNum == code) {
                m_heldValues.insert(code, record.m_nCurValue);
                break;
            }
        }
    }
}

void CShearView::RestoreHeldValues()
{
    for (CParamRecord& record : theApp.m_SysParam.m_arrParams) {
        const auto held = m_heldValues.constFind(record.m_strNum);
        if (held != m_heldValues.constEnd())
            record.m_nCurValue = held.value();
    }
}

void CShearView::RunSettingsDialog(CShearSettingsDlg& dialog)
{
    if (dialog.Layout().notifiesOwner)
        connect(&dialog, &CShearSettingsDlg::SettingsApplied, this, &CShearView::OnSettingsApplied);
    dialog.DoModal();
    HoldTableValues(dialog.StoredCodes());
}

void CShearView::RunSettingsDialog(CFJIOputDlg& dialog)
{
    dialog.DoModal();
    HoldTableValues(dialog.StoredCodes());
}

void CShearView::Relabel()
{
    // The switch has loaded the new language's table: the drive's values go back in first.
    RestoreHeldValues();
    TranslateView(this, m_traits.formId);
    SetPictureByLanguage(theApp.m_strLanguage);
    RelabelIo();
    m_curveWnd->SetTitle(GetLangString(QStringLiteral("IDS_CurveWnd_1")));
}

void CShearView::RunDriveJob(std::function<void(CDriveIo& io, const CDriveWorker& worker)> job)
{
    m_jobs.Post([job = std::move(job)](const CDriveWorker& worker) {
        CDriveIo io(theApp.m_SysParam);
        io.SetStopCheck(worker.StopCheck());
        job(io, worker);
    });
}

void CShearView::StopDriveWork()
{
    // The monitor's worker and the queue's wind down together: the GUI
    // thread waits for the longer of their requests in progress.
    m_ioWorker.RequestStop();
    m_jobs.Finish();
    StopIoMonitor();
}

bool CShearView::RequestClose()
{
    if (m_jobs.IsClosed())
        return true;
    if (m_jobs.IsClosing())
        return false;
    // No drive work: the window goes now, with no second close to follow.
    if (!m_jobs.IsBusy() && !m_ioWorker.IsRunning())
        return true;
    m_jobs.Close();
    return m_jobs.IsClosed();
}
