#include "drive/MtInitDlg.h"

#include "platform/UserPrompt.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "shell/core/VelmoraApp.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString Text(const char* key)
{
    return GetLangString(QString::fromLatin1(key));
}

// Room for a hint of three lines.
constexpr int kHintWidth = 360;

}  // namespace

CMtInitDlg::CMtInitDlg(QWidget* parent, bool faultCheck)
    : QDialog(parent)
    , m_sys(theApp.m_SysParam)
    , m_procedure(theApp.m_SysParam)
{
    m_procedure.SetFaultCheck(faultCheck);
    setWindowTitle(QStringLiteral("Electrical-angle initialisation"));
    m_stcHint = new QLabel(QStringLiteral("Press Start. When the shaft does not move, turn it one revolution by hand."),
                           this);
    m_stcHint->setWordWrap(true);
    m_stcHint->setMinimumWidth(kHintWidth);
    m_ctlProgress = new QProgressBar(this);
    m_ctlProgress->setRange(0, 100);
    m_ctlProgress->setTextVisible(false);
    m_btnStart = new QPushButton(QStringLiteral("Start"), this);
    m_btnStart->setDefault(true);
    m_btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_btnCancel->setAutoDefault(false);
    SetDlgCtrlID(m_stcHint, IDC_HINT);
    SetDlgCtrlID(m_ctlProgress, IDC_PROGRESS);
    SetDlgCtrlID(m_btnStart, IDC_START);
    SetDlgCtrlID(m_btnCancel, IDC_CANCEL);

    // Hint and bar share one place; one of them shows at a time.
    auto* place = new QGridLayout;
    place->addWidget(m_stcHint, 0, 0);
    place->addWidget(m_ctlProgress, 0, 0, Qt::AlignVCenter);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnStart);
    buttons->addWidget(m_btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(place, 1);
    layout->addLayout(buttons);
    ShowBar(false);

    connect(m_btnStart, &QPushButton::clicked, this, &CMtInitDlg::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &CMtInitDlg::reject);
    connect(&m_procedure, &CAngleInitProcedure::BarShown, this, [this] {
        m_ctlProgress->setValue(0);
        ShowBar(true);
    });
    connect(&m_procedure, &CAngleInitProcedure::Progress, m_ctlProgress, &QProgressBar::setValue);
    connect(&m_procedure, &CAngleInitProcedure::Ended, this, &CMtInitDlg::OnEnded);
}

CMtInitDlg::~CMtInitDlg() = default;

void CMtInitDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
}

bool CMtInitDlg::OnInitDialog()
{
    TranslateDialog(this, IDD);
    return true;
}

void CMtInitDlg::ShowBar(bool bar)
{
    m_stcHint->setVisible(!bar);
    m_ctlProgress->setVisible(bar);
}

void CMtInitDlg::SetBusy(bool busy)
{
    m_btnStart->setEnabled(!busy);
    m_btnCancel->setEnabled(!busy);
}

void CMtInitDlg::OnOK()
{
    if (m_procedure.IsRunning())
        return;
    if (!m_sys.m_bConnected) {
        prompt::MessageBox(Text("IDS_MtInitDlg_1"), Text("IDS_MtInitDlg_2"), prompt::MB_OK | prompt::MB_ICONINFORMATION,
                           this);
        return;
    }
    if (m_procedure.Start())
        SetBusy(true);
}

void CMtInitDlg::OnEnded(CAngleInitProcedure::Result result)
{
    using R = CAngleInitProcedure::Result;
    SetBusy(false);
    switch (result) {
    case R::FaultPending:
        prompt::MessageBox(LangFormat("IDS_MtInitDlg_18", m_procedure.Code()), QString(), prompt::MB_OK, this);
        break;
    case R::FaultUnreadable: prompt::MessageBox(Text("IDS_MtInitDlg_19"), QString(), prompt::MB_OK, this); break;
    case R::UnlockFailed: break;  // the drive would refuse the command; nothing was written
    case R::StartFailed:
        prompt::MessageBox(Text("IDS_MtInitDlg_3"), Text("IDS_MtInitDlg_4"), prompt::MB_OK, this);
        break;
    case R::ReadFailed: prompt::MessageBox(Text("IDS_MtInitDlg_17"), QString(), prompt::MB_OK, this); break;
    case R::Done:
        m_stcHint->setText(Text("IDS_MtInitDlg_15"));
        ShowBar(false);
        break;
    case R::NotDone:
        m_stcHint->setText(Text("IDS_MtInitDlg_16"));
        ShowBar(false);
        break;
    case R::Stopped: break;
    }
}

void CMtInitDlg::reject()
{
    if (m_procedure.IsRunning())
        return;  // the drive runs its procedure; its outcome comes within seconds
    QDialog::reject();
}
