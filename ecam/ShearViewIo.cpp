// The shear designers' drive-facing row: the DI/DO lamps kept up to date by
// the I/O monitor, the simulation switch and the line-speed edit.
#include "ecam/ShearView.h"

#include "controls/EnterEdit.h"
#include "controls/ImageButton.h"
#include "ecam/EcamLog.h"
#include "ecam/ShearIoMonitor.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRunState.h"
#include "shell/core/LangText.h"
#include "shell/core/TextNumber.h"
#include "shell/core/VelmoraApp.h"

#include <QLabel>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLampPitch = 95;
constexpr int kLabelWidth = 80;
constexpr int kLabelLines = 3;   // a function's name wraps to three lines at most in the lamp's width
constexpr QSize kLampSize(80, 60);  // the lamp and its terminal name below it
constexpr int kRowGap = 5;       // between the DI lamps and the DO labels
constexpr double kSpeedTolerance = 0.01;  // m/min: a smaller change is no change

}  // namespace

// --- DI/DO -------------------------------------------------------------------------------------------

void CShearView::LoadIoCodes()
{
    m_io = sheario::LoadIoCodes(theApp.m_SysParam.m_arrParams);
    ++m_nIoGeneration;
}

void CShearView::ShowDiIndicators()
{
    for (int i = 0; i < sheario::kDiCount; ++i) {
        const bool shown = m_io.diFunc[size_t(i)].present;
        m_btnIo[i]->setVisible(shown);
        m_labelIo[i]->setVisible(shown);
    }
}

void CShearView::ShowDoIndicators()
{
    for (int i = 0; i < sheario::kDoCount; ++i) {
        const bool shown = m_io.doFunc[size_t(i)].present;
        m_btnIo[sheario::kDiCount + i]->setVisible(shown);
        m_labelIo[sheario::kDiCount + i]->setVisible(shown);
    }
}

void CShearView::SetLamp(int lamp, int icon)
{
    if (m_nLampIcon[lamp] == icon)
        return;
    m_nLampIcon[lamp] = icon;
    m_btnIo[lamp]->SetIcons(icon, 0);
}

void CShearView::ResetIoIndicators()
{
    for (int i = 0; i < kLampCount; ++i)
        SetLamp(i, sheario::kLampActive);
}

void CShearView::LayoutIoIndicators(int x0, int y0)
{
    // Room for every line of a label, in the label's own font: a name that
    // wraps is never cut at the top (the label sits on its lamp).
    const QSize label(kLabelWidth, kLabelLines * m_labelIo[0]->fontMetrics().lineSpacing() + 2);
    const int doRowOffset = label.height() + kLampSize.height() + kRowGap;
    for (int i = 0; i < kLampCount; ++i) {
        const bool isDi = i < sheario::kDiCount;
        const int column = isDi ? i : i - sheario::kDiCount;
        const int top = isDi ? y0 : y0 + doRowOffset;
        m_labelIo[i]->setGeometry(QRect(QPoint(x0 + kLampPitch * column, top), label));
        m_btnIo[i]->setGeometry(QRect(QPoint(x0 + kLampPitch * column, top + label.height()), kLampSize));
    }
}

void CShearView::UpdateDiLabels()
{
    for (int i = 0; i < sheario::kDiCount; ++i) {
        QString name;
        const sheario::Slot& slot = m_io.diFunc[size_t(i)];
        if (slot.present && sheario::FunctionName(slot.record, &name))
            m_labelIo[i]->setText(name);
    }
}

void CShearView::UpdateDoLabels()
{
    for (int i = 0; i < sheario::kDoCount; ++i) {
        QString name;
        const sheario::Slot& slot = m_io.doFunc[size_t(i)];
        if (slot.present && sheario::FunctionName(slot.record, &name))
            m_labelIo[sheario::kDiCount + i]->setText(name);
    }
}

void CShearView::UpdateDiStates()
{
    for (int i = 0; i < sheario::kDiCount; ++i) {
        const sheario::Slot& logic = m_io.diLogic[size_t(i)];
        if (logic.present)
            SetLamp(i, sheario::LampIcon(logic.record.m_nCurValue, (m_nDiStateWord >> i) & 1u));
    }
}

void CShearView::UpdateDoStates()
{
    for (int i = 0; i < sheario::kDoCount; ++i) {
        const sheario::Slot& logic = m_io.doLogic[size_t(i)];
        if (logic.present)
            SetLamp(sheario::kDiCount + i, sheario::LampIcon(logic.record.m_nCurValue, (m_nDoStateWord >> i) & 1u));
    }
}

void CShearView::RelabelIo()
{
    // A new build of the lists: the monitor starts again on it, and what the
    // old one still has under way is dropped by its generation.
    const bool running = m_pIoMonitor != nullptr;
    StopIoMonitor();
    LoadIoCodes();
    ShowDiIndicators();
    ShowDoIndicators();
    ResetIoIndicators();
    UpdateDiLabels();
    UpdateDoLabels();
    if (running)
        StartIoMonitor();
}

void CShearView::StartIoMonitor()
{
    if (m_jobs.IsClosing())
        return;  // the window goes
    m_pIoMonitor = std::make_unique<CShearIoMonitor>(theApp.m_SysParam, m_io, m_nIoGeneration, m_bIoMonitor);
    // The monitor reports from its worker's thread; the lamps change on this one.
    connect(m_pIoMonitor.get(), &CShearIoMonitor::IoState, this, &CShearView::OnIoMonitorData, Qt::QueuedConnection);
    connect(m_pIoMonitor.get(), &CShearIoMonitor::IoOff, this, &CShearView::OnIoMonitorOff, Qt::QueuedConnection);
    m_ioWorker.Start([this] { return m_pIoMonitor->Run(m_ioWorker); }, QStringLiteral("SHEAR_MONITORIOSTATE"));
}

void CShearView::StopIoMonitor()
{
    m_ioWorker.Stop();
    m_pIoMonitor.reset();
}

void CShearView::OnIoMonitorData(const sheario::IoValues& values)
{
    if (values.generation != m_nIoGeneration)
        return;
    sheario::ApplyValues(values, &m_io);
    m_nDiStateWord = values.diStates;
    m_nDoStateWord = values.doStates;
    UpdateDiStates();
    UpdateDoStates();
    UpdateDiLabels();
    UpdateDoLabels();
}

void CShearView::OnIoMonitorOff(quint64 generation)
{
    if (generation != m_nIoGeneration)
        return;
    for (int i = 0; i < kLampCount; ++i)
        SetLamp(i, sheario::kLampInactive);
}

void CShearView::OnMonitorSwitch()
{
    // The switch has flipped its check mark already: monitoring follows it.
    m_bIoMonitor = m_btnMonitor->GetCheck() != 0;
    if (m_pIoMonitor)
        m_pIoMonitor->SetMonitoring(m_bIoMonitor);
}

// --- simulation --------------------------------------------------------------------------------------

void CShearView::OnSimulateSwitch()
{
    // The switch has flipped its check mark already; it shows the drive's
    // state again until a write changes that.
    const int wanted = m_btnSimulate->GetCheck();
    const int old = wanted ? 0 : 1;
    m_btnSimulate->SetCheck(old, true);
    if (!theApp.m_SysParam.m_bConnected) {
        Message(m_traits.simNotConnectedKey);
        return;
    }
    m_btnSimulate->setEnabled(false);
    const RunStateMessages refusals{m_traits.keyOwner, m_traits.runStateKey};
    RunDriveJob([this, wanted, refusals](CDriveIo& io, const CDriveWorker& worker) {
        // The drive's run state first; a refusal has shown its message and leaves the state.
        if (!CheckDriveRunState(io, worker, refusals, this)) {
            emit SimulationWritten(false, wanted);
            return;
        }
        const RegResult r = io.Write(kRegSimulation, uint32_t(wanted), kUserTries);
        emit SimulationWritten(r.ok, wanted);
    });
}

void CShearView::OnSimulationWritten(bool ok, int state)
{
    // A failed write (or a refusal, which showed its message) leaves the state as it was.
    if (!ok)
        qCDebug(lcEcam) << "shear simulation: not switched to" << state;
    if (ok)
        m_btnSimulate->SetCheck(state, true);
    m_btnSimulate->setEnabled(true);
}

// --- line speed ---------------------------------------------------------------------------------------

bool CShearView::IsDecimalText(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'.'; });
}

int CShearView::LineSpeedRefusal(const QString& text, double* value) const
{
    if (text.isEmpty())
        return m_traits.speedEmptyKey;
    // Digits and at most one point, with a digit somewhere: "1.2.3" is no
    // speed, never 1.2.
    const qsizetype points = text.count(u'.');
    if (!IsDecimalText(text) || points > 1 || points == text.size())
        return m_traits.speedNotNumberKey;
    // A number that the doubles do not hold (320 nines) is too high, never
    // infinite or 0; H1306 holds 0.1 m/min in 16 bits, so a larger speed is
    // refused, never wrapped.
    if (!textnum::ParseDouble(text, value) || *value * 10.0 >= 65536.0)
        return m_traits.speedTooHighKey;
    return 0;
}

bool CShearView::TakeLineSpeedText(double* value)
{
    const int key = LineSpeedRefusal(m_editSpeed->text(), value);
    if (!key)
        return true;
    if (key == m_traits.speedTooHighKey) {
        const QByteArray format = QStringLiteral("IDS_%1_%2").arg(QLatin1String(m_traits.keyOwner)).arg(key).toLatin1();
        Message(key, LangFormat(format.constData(), kMaxLineSpeed));
    } else {
        Message(key);
    }
    if (key != m_traits.speedEmptyKey)
        m_editSpeed->selectAll();
    m_editSpeed->setFocus();
    return false;
}

int CShearView::OnLineSpeedChanged()
{
    m_editSpeed->update();
    double value = 0.0;
    if (!TakeLineSpeedText(&value))
        return 1;
    if (std::fabs(m_dLineSpeed - value) < kSpeedTolerance)
        return 1;
    m_dLineSpeed = value;
    if (shearinputs::StoreLineSpeed(&theApp.m_SysParam.m_arrParams, value))
        HoldTableValues({QStringLiteral("H1306")});
    WriteLineSpeed();
    if (CheckCamFeasible())
        ComputeCam();
    return 0;
}

void CShearView::WriteLineSpeed()
{
    if (!theApp.m_SysParam.m_bConnected)
        return;
    const uint32_t target = uint32_t(m_dLineSpeed * 10.0);
    RunDriveJob([target](CDriveIo& io, const CDriveWorker&) {
        const RegResult held = io.Read(kRegLineSpeed, kOneTry);
        if (held.stopped)
            return;
        // An unreadable register counts as 0.
        if ((held.ok ? held.value : 0u) == target)
            return;  // the drive runs at this speed already
        const RegResult written = io.Write(kRegLineSpeed, target, kUserTries);
        if (!written && !written.stopped)
            qCDebug(lcEcam) << "line speed" << target << "not written, error" << written.error;
    });
}
