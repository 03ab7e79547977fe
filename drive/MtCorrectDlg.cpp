#include "drive/MtCorrectDlg.h"

#include "platform/UserPrompt.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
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

constexpr int kHintWidth = 360;

}  // namespace

CMtCorrectDlg::CMtCorrectDlg(QWidget* parent)
    : QDialog(parent)
    , m_procedure(theApp.m_SysParam)
{
    setWindowTitle(QStringLiteral("Encoder calibration"));
    m_stcHint = new QLabel(
        QStringLiteral("Press Start. When the drive's panel shows \"turn\", turn the shaft one revolution by hand."),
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

    connect(m_btnStart, &QPushButton::clicked, this, &CMtCorrectDlg::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &CMtCorrectDlg::reject);
    connect(&m_procedure, &CEncoderCalibrationProcedure::BarShown, this, [this] {
        m_ctlProgress->setValue(0);
        ShowBar(true);
    });
    connect(&m_procedure, &CEncoderCalibrationProcedure::Progress, m_ctlProgress, &QProgressBar::setValue);
    connect(&m_procedure, &CEncoderCalibrationProcedure::Ended, this, &CMtCorrectDlg::OnEnded);
}

CMtCorrectDlg::~CMtCorrectDlg() = default;

void CMtCorrectDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
}

bool CMtCorrectDlg::OnInitDialog()
{
    TranslateDialog(this, IDD);
    return true;
}

void CMtCorrectDlg::ShowBar(bool bar)
{
    m_stcHint->setVisible(!bar);
    m_ctlProgress->setVisible(bar);
}

void CMtCorrectDlg::OnOK()
{
    if (m_procedure.IsRunning() || !m_btnStart->isEnabled())
        return;
    m_btnStart->setEnabled(false);
    m_btnCancel->setEnabled(false);
    if (!m_procedure.Start()) {
        m_btnStart->setEnabled(true);
        m_btnCancel->setEnabled(true);
    }
}

void CMtCorrectDlg::OnEnded(CEncoderCalibrationProcedure::Result result)
{
    using R = CEncoderCalibrationProcedure::Result;
    m_btnCancel->setEnabled(true);
    const char* message = nullptr;
    bool enableStart = true;
    switch (result) {
    case R::StartFailed: message = "IDS_MtCorrectDlg_1"; break;
    case R::ReadFailed: message = "IDS_MtCorrectDlg_2"; break;
    case R::Succeeded: message = "IDS_MtCorrectDlg_3"; break;
    case R::Failed: message = "IDS_MtCorrectDlg_4"; break;
    case R::Unfinished: enableStart = false; break;  // the drive has not ended: no second start
    case R::Stopped: break;
    }
    if (result == R::Succeeded || result == R::Failed || result == R::Unfinished)
        ShowBar(false);  // the hint again, with its text
    if (message)
        prompt::MessageBox(Text(message), QString(), prompt::MB_OK, this);
    m_btnStart->setEnabled(enableStart);
}

void CMtCorrectDlg::reject()
{
    if (m_procedure.IsRunning())
        return;  // the drive calibrates; its outcome comes within seconds
    QDialog::reject();
}
