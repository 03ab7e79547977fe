// The universal cam view: construction, layout, the curves and the edits.
// The point table, the files and the drive transfers have their own files.
#include "ecam/UniECamView.h"

#include "ecam/CamPointGrid.h"
#include "ecam/CamPointTable.h"
#include "ecam/CamTableTransfer.h"
#include "ecam/EnterNotifyEdit.h"
#include "platform/UserPrompt.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/core/TextNumber.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRed = 0x000000FF;  // COLORREF of all three curves
constexpr double kPositionLimit = 500.0;
constexpr double kVelocityLimit = 10.0;
constexpr double kAccelerationLimit = 40.0;

// Layout of the left column (pixels).
constexpr int kEdge = 5;
constexpr int kLeftColumnWidth = 390;     // the point table's width
constexpr int kCurveLeftBase = 395;       // the curves start right of the left column
constexpr int kButtonGap = 8;
constexpr int kGroupTitleRoom = 22;       // the group box's caption above its controls
constexpr int kGroupInnerMargin = 10;
constexpr int kProgressWidth = 400;
constexpr int kProgressHeight = 90;

QString ViewText(int n)
{
    return GetLangString(QStringLiteral("IDS_UniECamView_%1").arg(n));
}

}  // namespace

int CUniECamView::MasterLengthRefusal(const QString& text, int* length)
{
    int value = 0;
    if (!textnum::ParseInt(text, &value)) {
        // Digits beyond the int range are a number too large (negative ones
        // too, as the length is unsigned); anything else is no length at all.
        const QString digits = text.trimmed();
        const qsizetype sign = digits.startsWith(u'-') || digits.startsWith(u'+') ? 1 : 0;
        const bool integer = digits.size() > sign
                             && std::all_of(digits.cbegin() + sign, digits.cend(),
                                            [](QChar c) { return c >= u'0' && c <= u'9'; });
        return integer ? 36 : 67;
    }
    *length = value;  // the refused number stays in the member, as the edit shows it
    // A negative number, compared as unsigned, is too large.
    const unsigned asUnsigned = unsigned(value);
    if (asUnsigned < kMinMasterLength)
        return 35;
    return asUnsigned > kMaxMasterLength ? 36 : 0;
}

CUniECamView::CUniECamView(QWidget* parent)
    : QWidget(parent), m_jobs(QStringLiteral("CAM"), this)
{
    setObjectName(QStringLiteral("UniECamView"));
    // The transfer has ended: its end is said over the window, then the window goes.
    connect(&m_jobs, &CDriveJobQueue::Closed, this, [this] {
        ShowWriteEnd();
        // Queued: a box the frame's close is still inside comes back first.
        QMetaObject::invokeMethod(this, &CUniECamView::CloseReady, Qt::QueuedConnection);
    });
    // The main frame asks before it closes any window: the write's question.
    m_jobs.SetAgreeToClose([this] { return AgreeToClose(); });
    CreateFormControls();
    OnInitialUpdate();
}

CUniECamView::~CUniECamView()
{
    // A transfer never outlives its window.
    StopTransfer();
}

void CUniECamView::CreateFormControls()
{
    const auto label = [this](int id, const QString& design) {
        auto* l = new QLabel(design, this);
        SetDlgCtrlID(l, id);
        return l;
    };
    const auto edit = [this](int id) {
        auto* e = new QLineEdit(this);
        SetDlgCtrlID(e, id);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return e;
    };
    const auto notifyEdit = [this](int id) {
        auto* e = new CEnterNotifyEdit(this);
        SetDlgCtrlID(e, id);
        e->m_nReportId = id;
        connect(e, &CEnterNotifyEdit::EnterNotify, this, &CUniECamView::OnEditEnter);
        return e;
    };
    const auto button = [this](int id, const QString& design, void (CUniECamView::*command)()) {
        auto* b = new QPushButton(design, this);
        SetDlgCtrlID(b, id);
        connect(b, &QPushButton::clicked, this, command);
        return b;
    };

    // Design-time texts; the language file supplies the shown ones.
    m_groupPuu = new QGroupBox(QStringLiteral("PUU"), this);
    SetDlgCtrlID(m_groupPuu, IDC_PUU_GROUP);
    QLabel* masterLengthLabel = label(IDC_MASTER_LEN_LABEL, QStringLiteral("Master length"));
    m_editMasterLength = notifyEdit(IDC_MASTER_LEN);
    m_editMasterLength->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QLabel* unitLabel = label(IDC_UNIT_LABEL, QStringLiteral("Unit"));
    m_editUnit = notifyEdit(IDC_UNIT);
    QLabel* slaveLabel = label(IDC_SLAVE_LABEL, QStringLiteral("Slave"));
    m_editSlavePulses = edit(IDC_SLAVE_PULSES);
    QLabel* slaveEquals = label(IDC_SLAVE_EQUALS, QStringLiteral("="));
    m_editSlaveUnits = edit(IDC_SLAVE_UNITS);
    m_labelSlaveUnit = label(IDC_SLAVE_UNIT_LABEL, QString());
    QLabel* masterLabel = label(IDC_MASTER_LABEL, QStringLiteral("Master"));
    m_editMasterPulses = edit(IDC_MASTER_PULSES);
    QLabel* masterEquals = label(IDC_MASTER_EQUALS, QStringLiteral("="));
    m_editMasterUnits = edit(IDC_MASTER_UNITS);
    m_labelMasterUnit = label(IDC_MASTER_UNIT_LABEL, QString());
    m_labelUnitHint = new QLabel(ViewText(74), this);
    m_labelUnitHint->setWordWrap(true);
    m_btnFuncCodes = button(IDC_FUNC_CODES, QStringLiteral("Function codes"), &CUniECamView::OnFuncCodeSettings);
    m_btnWrite = button(IDC_WRITE, QStringLiteral("Write"), &CUniECamView::OnWritePoints);
    m_btnRead = button(IDC_READ, QStringLiteral("Read"), &CUniECamView::OnReadPoints);

    // The group's controls are the view's own children (the language file
    // addresses them as the form's controls); this layout only places them
    // over the group box.
    m_puuLayout = std::make_unique<QGridLayout>();
    m_puuLayout->setContentsMargins(0, 0, 0, 0);
    m_puuLayout->setHorizontalSpacing(6);
    m_puuLayout->addWidget(masterLengthLabel, 0, 0);
    m_puuLayout->addWidget(m_editMasterLength, 0, 1, 1, 3);
    m_puuLayout->addWidget(unitLabel, 1, 0);
    m_puuLayout->addWidget(m_editUnit, 1, 1, 1, 3);
    m_puuLayout->addWidget(slaveLabel, 2, 0);
    m_puuLayout->addWidget(m_editSlavePulses, 2, 1);
    m_puuLayout->addWidget(slaveEquals, 2, 2);
    m_puuLayout->addWidget(m_editSlaveUnits, 2, 3);
    m_puuLayout->addWidget(m_labelSlaveUnit, 2, 4);
    m_puuLayout->addWidget(masterLabel, 3, 0);
    m_puuLayout->addWidget(m_editMasterPulses, 3, 1);
    m_puuLayout->addWidget(masterEquals, 3, 2);
    m_puuLayout->addWidget(m_editMasterUnits, 3, 3);
    m_puuLayout->addWidget(m_labelMasterUnit, 3, 4);
    m_puuLayout->addWidget(m_labelUnitHint, 4, 0, 1, 5);
    m_puuLayout->setColumnStretch(1, 3);
    m_puuLayout->setColumnStretch(3, 2);
    m_puuLayout->setColumnStretch(4, 1);

    m_wndPointGrid = new CCamPointGrid(this);
    SetDlgCtrlID(m_wndPointGrid, IDC_POINT_GRID);
    connect(m_wndPointGrid, &CCamPointGrid::CellEdited, this, &CUniECamView::CommitCellEdit);
}

void CUniECamView::OnInitialUpdate()
{
    TranslateView(this, IDD);

    m_tooltip.Create(this, true);
    m_tooltip.SetNotify(true);
    m_tooltip.AddTool(m_btnWrite, ViewText(40), 0);

    const struct {
        CCamCurveCtrl** slot;
        int id;
        double limit;
    } curves[] = {
        {&m_wndPosCurve, IDC_POSITION_CURVE, kPositionLimit},
        {&m_wndVelCurve, IDC_VELOCITY_CURVE, kVelocityLimit},
        {&m_wndAccCurve, IDC_ACCELERATION_CURVE, kAccelerationLimit},
    };
    for (const auto& c : curves) {
        auto* curve = new CCamCurveCtrl(this);
        SetDlgCtrlID(curve, c.id);
        curve->m_pModel = &m_cam;
        curve->m_dYMax = c.limit;
        curve->m_dYMin = -c.limit;
        curve->m_crCurve = kRed;
        *c.slot = curve;
        connect(curve, &CCamCurveCtrl::CamCurveEdited, this, &CUniECamView::OnCurveEdited);
    }
    m_wndPosCurve->installEventFilter(this);
    SetCurveTitles();

    m_editMasterLength->setText(QString::number(m_nMasterLength));
    SetMasterLength(unsigned(m_nMasterLength));
    RecomputeCurves();
    FillPointGrid();  // the grid makes its cell editors (2550, 2551) as an edit opens

    // The transfer panel over the middle of the view, hidden until a transfer runs.
    m_wndProgress = new QFrame(this);
    SetDlgCtrlID(m_wndProgress, IDC_PROGRESS);
    static_cast<QFrame*>(m_wndProgress)->setFrameShape(QFrame::StyledPanel);
    m_wndProgress->setAutoFillBackground(true);
    auto* panel = new QVBoxLayout(m_wndProgress);
    m_progressCaption = new QLabel(m_wndProgress);
    m_progressBar = new QProgressBar(m_wndProgress);
    m_btnStop = new QPushButton(m_wndProgress);
    panel->addWidget(m_progressCaption);
    panel->addWidget(m_progressBar);
    panel->addWidget(m_btnStop, 0, Qt::AlignRight);
    connect(m_btnStop, &QPushButton::clicked, this, &CUniECamView::OnStopTransfer);
    m_wndProgress->hide();

    EnablePuuEdits(!m_editUnit->text().isEmpty());
    LayoutControls();
}

// --- layout ---------------------------------------------------------------------------------------

void CUniECamView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutControls();
}

void CUniECamView::LayoutControls()
{
    const int w = width();
    const int h = height();
    // Three curves of equal height down the right, with equal gaps; their left
    // edge steps in tens so that a resize moves them little.
    const int a = std::max(0, ((h - 15) / 30) * 10);
    const int m = std::max(0, (h - 3 * a - 5) / 2);
    const int left = std::max(0, w - kCurveLeftBase) % 10 + kCurveLeftBase;
    const int curveWidth = std::max(0, w - left);
    if (m_wndPosCurve) {
        m_wndPosCurve->setGeometry(left, 5, curveWidth, a);
        m_wndVelCurve->setGeometry(left, a + m + 5, curveWidth, a);
        m_wndAccCurve->setGeometry(left, 2 * a + 2 * m + 5, curveWidth, a);
    }

    // The PUU group at the top left, its controls placed inside it.
    const int innerWidth = kLeftColumnWidth - kEdge - 2 * kGroupInnerMargin;
    // The unit hint wraps: its height follows the group's width.
    const int innerHeight = m_puuLayout->hasHeightForWidth() ? m_puuLayout->heightForWidth(innerWidth)
                                                             : m_puuLayout->sizeHint().height();
    const int groupHeight = innerHeight + kGroupTitleRoom + kGroupInnerMargin;
    const QRect group(kEdge, kEdge, kLeftColumnWidth - kEdge, groupHeight);
    m_groupPuu->setGeometry(group);
    m_puuLayout->setGeometry(QRect(group.left() + kGroupInnerMargin, group.top() + kGroupTitleRoom,
                                   group.width() - 2 * kGroupInnerMargin, innerHeight));

    // The three drive buttons in a row under it, then the point table to the bottom.
    const int buttonTop = group.bottom() + kButtonGap;
    const int buttonHeight = m_btnWrite->sizeHint().height();
    const int buttonWidth = (group.width() - 2 * kButtonGap) / 3;
    QPushButton* buttons[] = {m_btnFuncCodes, m_btnWrite, m_btnRead};
    for (int i = 0; i < 3; ++i)
        buttons[i]->setGeometry(kEdge + i * (buttonWidth + kButtonGap), buttonTop, buttonWidth, buttonHeight);
    const int tableTop = buttonTop + buttonHeight + kButtonGap;
    m_wndPointGrid->setGeometry(kEdge, tableTop, kLeftColumnWidth - kEdge, std::max(0, h - tableTop - kEdge));

    if (m_wndProgress) {
        m_wndProgress->setGeometry(w / 2 - kProgressWidth / 2, h / 2 - kProgressHeight / 2, kProgressWidth,
                                   kProgressHeight);
        m_wndProgress->raise();
    }
}

// --- curves ----------------------------------------------------------------------------------------

void CUniECamView::SetCurveTitles()
{
    m_wndPosCurve->m_strTitle = ViewText(28);
    m_wndVelCurve->m_strTitle = ViewText(29);
    m_wndAccCurve->m_strTitle = ViewText(30);
    for (CCamCurveCtrl* curve : {m_wndPosCurve, m_wndVelCurve, m_wndAccCurve})
        curve->update();
}

void CUniECamView::UpdateToolTipText()
{
    m_tooltip.UpdateTipText(ViewText(40), m_btnWrite, 0);
}

bool CUniECamView::SetMasterLength(unsigned length)
{
    if (::SetMasterLength(m_cam, double(length)) == MasterLengthChange::Refused) {
        prompt::MessageBox(ViewText(47), QString(), prompt::MB_OK, this);
        return false;
    }
    return true;
}

void CUniECamView::RecomputeCurves()
{
    std::vector<CCamCurveCtrl::PlotPoint> position, velocity, acceleration, positionKeys, velocityKeys;
    const std::vector<CamSample>& samples = m_cam.Samples();
    position.reserve(samples.size());
    velocity.reserve(samples.size());
    acceleration.reserve(samples.size());
    for (const CamSample& s : samples) {
        position.push_back(s.position);
        velocity.push_back(s.velocity);
        acceleration.push_back(s.acceleration);
        if (s.isKeyPoint) {
            positionKeys.push_back(s.position);
            velocityKeys.push_back(s.velocity);
        }
    }
    m_wndPosCurve->SetCurveData(positionKeys, position, camplot::kPosition);
    m_wndVelCurve->SetCurveData(velocityKeys, velocity, camplot::kVelocity);
    m_wndAccCurve->SetCurveData({}, acceleration, camplot::kAcceleration);
}

void CUniECamView::AutoScaleCurves()
{
    for (CCamCurveCtrl* curve : {m_wndPosCurve, m_wndVelCurve, m_wndAccCurve})
        curve->AutoScale();
}

void CUniECamView::FitCurves()
{
    for (CCamCurveCtrl* curve : {m_wndPosCurve, m_wndVelCurve, m_wndAccCurve})
        curve->FitToCurve();
}

void CUniECamView::ShowMasterLengthOfCam()
{
    if (m_cam.PointCount() == 0)
        return;
    // Only a length the edit takes: another would be refused the moment the edit is left.
    const double end = std::round(m_cam.Points().back().x);
    if (!(end >= double(kMinMasterLength) && end <= double(kMaxMasterLength)))
        return;
    m_nMasterLength = int(end);
    m_editMasterLength->setText(QString::number(m_nMasterLength));
}

void CUniECamView::ApplyCamChange()
{
    RecomputeCurves();
    FitCurves();
    FillPointGrid();
}

void CUniECamView::OnCurveEdited(int /*kind*/)
{
    ApplyCamChange();
}

bool CUniECamView::ShowPointMenu(const QPoint& curvePoint)
{
    const QRect plot = m_wndPosCurve->Geometry().Plot();
    if (!plot.contains(curvePoint))
        return false;
    m_ptPopup = curvePoint;
    QMenu menu(this);
    QAction* add = menu.addAction(ViewText(1));
    QAction* remove = menu.addAction(ViewText(2));
    add->setData(int(ID_ADD_POINT));
    remove->setData(int(ID_DELETE_POINT));
    remove->setEnabled(m_wndPosCurve->HitTestPoint(curvePoint));
    const QAction* chosen = menu.exec(m_wndPosCurve->mapToGlobal(curvePoint));
    if (chosen == add)
        OnAddPoint();
    else if (chosen == remove)
        OnDeletePoint();
    return true;
}

void CUniECamView::OnAddPoint()
{
    const bool added = m_wndPosCurve->AddPointAt(m_ptPopup);
    ApplyCamChange();
    // A point on or beside another would give two points at one master
    // position, which neither the file nor the drive's table takes.
    if (!added)
        prompt::MessageBox(ViewText(66), QString(), prompt::MB_OK, this);
}

void CUniECamView::OnDeletePoint()
{
    m_wndPosCurve->DeletePointAt(m_ptPopup);
    ApplyCamChange();
}

bool CUniECamView::eventFilter(QObject* watched, QEvent* event)
{
    // Right clicks on the position curve open its point menu; the other two curves have none.
    if (watched == m_wndPosCurve && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            ShowPointMenu(mouse->position().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- point table ------------------------------------------------------------------------------------

void CUniECamView::InitPointGrid()
{
    m_wndPointGrid->InitColumns();
}

void CUniECamView::FillPointGrid()
{
    InitPointGrid();
    m_wndPointGrid->Fill(m_cam.Points());
}

void CUniECamView::CommitCellEdit(int row, int column, const QString& text)
{
    const std::vector<CamKeyPoint> before = m_cam.Points();
    const campoints::Commit result = campoints::CommitCell(m_cam, row, column, text);
    FillPointGrid();
    RecomputeCurves();
    FitCurves();
    // The cell shows its old value again; the message says why.
    double low = 0.0, high = 0.0;
    if (!campoints::CellRange(before, row, column, &low, &high))
        return;
    if (result == campoints::Commit::Refused)
        prompt::MessageBox(LangFormat("IDS_UniECamView_68", row + 1, low, high, row, row + 2), QString(), prompt::MB_OK,
                           this);
    else if (result == campoints::Commit::OutOfRange)
        prompt::MessageBox(LangFormat("IDS_UniECamView_69", row + 1,
                                      qUtf8Printable(ViewText(column == campoints::kSlave ? 5 : 6)), low, high),
                           QString(), prompt::MB_OK, this);
}

// --- edits --------------------------------------------------------------------------------------------

void CUniECamView::EnablePuuEdits(bool enable)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_editSlavePulses, m_editSlaveUnits, m_editMasterPulses,
                                                      m_editMasterUnits, m_btnWrite})
        w->setEnabled(enable && (w != m_btnWrite || !IsTransferring()));
    // Disabled for want of a unit: the group says so.
    const bool hint = !enable && m_editUnit->text().isEmpty();
    if (m_labelUnitHint->isHidden() == hint) {
        m_labelUnitHint->setVisible(hint);
        m_puuLayout->invalidate();  // the layout has no widget of its own to tell it
        LayoutControls();
    }
}

int CUniECamView::OnEditEnter(int reportId)
{
    if (reportId == IDC_UNIT) {
        const QString unit = m_editUnit->text();
        EnablePuuEdits(!unit.isEmpty());
        m_labelSlaveUnit->setText(unit);
        m_labelMasterUnit->setText(unit);
        return 0;
    }
    if (reportId != IDC_MASTER_LEN)
        return 0;
    const int key = MasterLengthRefusal(m_editMasterLength->text(), &m_nMasterLength);
    if (key) {
        prompt::MessageBox(ViewText(key), QString(), prompt::MB_OK, this);
        m_editMasterLength->setFocus(Qt::OtherFocusReason);
        return -1;
    }
    const unsigned length = unsigned(m_nMasterLength);
    if (!SetMasterLength(length))
        return -1;
    ApplyCamChange();
    return 0;
}

void CUniECamView::FocusEdit(QLineEdit* edit, bool select)
{
    edit->setFocus(Qt::OtherFocusReason);
    if (select)
        edit->selectAll();
}

// --- language --------------------------------------------------------------------------------------------

void CUniECamView::Relabel()
{
    TranslateView(this, IDD);
    m_labelUnitHint->setText(ViewText(74));
    UpdateToolTipText();
    SetCurveTitles();
    InitPointGrid();
    LayoutControls();
    update();
}
