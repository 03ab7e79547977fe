#include "shell/app/CommSettingDlg.h"

#include "shell/app/CommSettings.h"
#include "shell/app/ConnectJob.h"
#include "shell/app/DialogSize.h"
#include "shell/core/ControlId.h"
#include "controls/ImageButton.h"
#include "shell/core/LangText.h"
#include "shell/app/PortSearch.h"
#include "platform/SerialPortList.h"
#include "shell/core/SysParam.h"
#include "platform/UserPrompt.h"
#include "shell/core/VelmoraApp.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

namespace {

constexpr int16_t kHotColourShift = 30;     // a lighter face shows that the button is under the mouse

}  // namespace

CDlgCommSetting::CDlgCommSetting(QWidget* parent)
    : CDlgCommSetting(theApp.m_SysParam, parent)
{
}

CDlgCommSetting::CDlgCommSetting(CSysParam& sys, QWidget* parent)
    : QDialog(parent)
    , m_sys(sys)
{
    setWindowTitle(QStringLiteral("Communication settings"));
    m_cbPort = new QComboBox(this);
    m_cbBaud = new QComboBox(this);
    m_cbSlave = new QComboBox(this);
    m_cbProtocol = new QComboBox(this);
    m_btnOpen = new CImageButton(this);
    m_btnReturn = new CImageButton(this);
    m_btnOpen->setText(QStringLiteral("Open"));
    m_btnReturn->setText(QStringLiteral("Return"));
    m_btnOpen->setMinimumSize(80, 28);
    m_btnReturn->setMinimumSize(80, 28);
    // The button has no command: the dialog is left by its close box, by Esc
    // or by a connection, so a button that does nothing is not shown.
    m_btnReturn->hide();
    SetDlgCtrlID(m_cbPort, IDC_PORT);
    SetDlgCtrlID(m_cbBaud, IDC_BAUD);
    SetDlgCtrlID(m_cbSlave, IDC_SLAVE);
    SetDlgCtrlID(m_cbProtocol, IDC_PROTOCOL);
    SetDlgCtrlID(m_btnOpen, IDC_OPEN);
    SetDlgCtrlID(m_btnReturn, IDC_RETURN);

    auto* grid = new QGridLayout(this);
    const struct {
        int id;
        const char* text;
        QComboBox* box;
    } rows[] = {
        {IDC_LABEL_PORT, "Port", m_cbPort},
        {IDC_LABEL_BAUD, "Baud rate", m_cbBaud},
        {IDC_LABEL_SLAVE, "Station number", m_cbSlave},
        {IDC_LABEL_PROTOCOL, "Protocol", m_cbProtocol},
    };
    int row = 0;
    for (const auto& r : rows) {
        auto* label = new QLabel(QString::fromLatin1(r.text), this);
        SetDlgCtrlID(label, r.id);
        grid->addWidget(label, row, 0);
        grid->addWidget(r.box, row, 1);
        ++row;
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOpen);
    buttons->addWidget(m_btnReturn);
    grid->addLayout(buttons, row, 0, 1, 2);

    connect(m_btnOpen, &QPushButton::clicked, this, &CDlgCommSetting::OnConnect);
    connect(&m_worker, &CDriveWorker::Finished, this, &CDlgCommSetting::OnCheckEnded);
    OnInitDialog();
}

CDlgCommSetting::~CDlgCommSetting() = default;

bool CDlgCommSetting::OnInitDialog()
{
    for (CImageButton* button : {m_btnOpen, m_btnReturn}) {
        button->SetFlat(false, true);
        button->ShiftColor(CImageButton::kColorBackHot, kHotColourShift, true);
    }

    FillPortList();

    const QStringList bauds = CCommSettings::BaudChoices();
    m_cbBaud->addItems(bauds);
    m_cbBaud->setCurrentIndex(CCommSettings::PrefixIndex(bauds, QString::number(m_sys.m_nComBaud)));

    m_cbSlave->addItems(CCommSettings::SlaveChoices());
    m_cbSlave->setCurrentIndex(int(m_sys.m_nModAddr) - 1);

    QStringList protocols = CCommSettings::ProtocolChoices();
    // A format the drive was switched to (8-E-2, 8-O-2 by H0C03) is offered
    // too, so opening the port again keeps it rather than an empty choice.
    if (CCommSettings::PrefixIndex(protocols, m_sys.m_strProtocol) < 0 && !m_sys.m_strProtocol.isEmpty())
        protocols << m_sys.m_strProtocol;
    m_cbProtocol->addItems(protocols);
    m_cbProtocol->setCurrentIndex(CCommSettings::PrefixIndex(protocols, m_sys.m_strProtocol));

    TranslateDialog(this, IDD);
    FitDialogToTexts(this);
    return true;
}

void CDlgCommSetting::FillPortList()
{
    QStringList names;
    for (const serialports::PortInfo& port : serialports::AvailablePorts()) {
        if (!CPortSearch::IsSkippedPort(port))
            names << port.name;
    }
    m_cbPort->clear();
    m_cbPort->addItems(names);
    m_cbPort->setCurrentIndex(CCommSettings::PortIndex(names, m_sys.m_nComNum));
}

void CDlgCommSetting::OnConnect()
{
    const CCommSettings chosen = CCommSettings::FromChoices(m_cbPort->currentText(), m_cbBaud->currentText(),
                                                            m_cbSlave->currentText(), m_cbProtocol->currentText());
    // Storing the choices and reopening the port wait for a request of
    // another thread in progress, and the check for a silent drive up to its
    // last try: a worker does all of it.
    m_pJob = std::make_unique<CConnectJob>(m_sys, chosen.Link(), true);
    // The job reports from the worker's thread; the boxes come on this one.
    connect(m_pJob.get(), &CConnectJob::Checked, this, &CDlgCommSetting::OnChecked, Qt::QueuedConnection);
    LockControls(true);
    m_worker.Start([this] { return m_pJob->Run(m_worker); }, QStringLiteral("connect check"));
}

void CDlgCommSetting::OnChecked(const CConnectOutcome& outcome)
{
    if (!outcome.opened) {
        // Every failure is reported: the port is closed now, so the program is
        // not connected, whatever it was before.
        const CCommSettings::OpenFailure failure = CCommSettings::DescribeOpenError(outcome.portError, m_sys.m_nComNum);
        m_sys.AppendLog(failure.text);
        prompt::MessageBox(failure.text, failure.caption, prompt::MB_OK | prompt::MB_ICONERROR, this);
        m_sys.m_bConnected = 0;
        return;
    }
    m_sys.ApplyConnectCheck(outcome.check);
    const QString caption = GetLangString(QStringLiteral("IDS_DlgCommSetting_5"));
    if (!outcome.check.connected) {
        prompt::MessageBox(GetLangString(QStringLiteral("IDS_DlgCommSetting_7")),
                           GetLangString(QStringLiteral("IDS_DlgCommSetting_8")),
                           prompt::MB_OK | prompt::MB_ICONINFORMATION, this);
        m_sys.AppendLog(GetLangString(QStringLiteral("IDS_DlgCommSetting_6")));
        return;
    }
    prompt::MessageBox(GetLangString(QStringLiteral("IDS_DlgCommSetting_4")), caption,
                       prompt::MB_OK | prompt::MB_ICONINFORMATION, this);
    m_sys.AppendLog(GetLangString(QStringLiteral("IDS_DlgCommSetting_3")));
    prompt::MessageBox(CSysParam::WordOrderText(outcome.orderRead, m_sys.m_nWordOrder), caption,
                       prompt::MB_OK | prompt::MB_ICONINFORMATION, this);
    accept();
}

void CDlgCommSetting::OnCheckEnded()
{
    m_pJob.reset();
    LockControls(false);
    if (m_bCloseWhenStopped) {
        m_bCloseWhenStopped = false;
        QDialog::reject();
    }
}

void CDlgCommSetting::LockControls(bool lock)
{
    for (QWidget* control : {static_cast<QWidget*>(m_cbPort), static_cast<QWidget*>(m_cbBaud),
                             static_cast<QWidget*>(m_cbSlave), static_cast<QWidget*>(m_cbProtocol),
                             static_cast<QWidget*>(m_btnOpen)})
        control->setEnabled(!lock);
    if (lock)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void CDlgCommSetting::reject()
{
    if (m_worker.IsRunning()) {
        // The request in progress ends first; the dialog closes when the job has stopped.
        m_bCloseWhenStopped = true;
        m_worker.RequestStop();
        return;
    }
    QDialog::reject();
}

void CDlgCommSetting::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && m_worker.IsRunning())
        return;  // the check decides how the dialog ends
    if (enter && event->modifiers() == Qt::NoModifier) {
        // A focused push button takes Enter as its click; elsewhere Enter ends
        // the dialog as OK without storing anything.
        for (const QPushButton* button : findChildren<QPushButton*>()) {
            if (button->isDefault() && button->isVisible()) {
                QDialog::keyPressEvent(event);
                return;
            }
        }
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
