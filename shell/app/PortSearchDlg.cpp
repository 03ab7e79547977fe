#include "shell/app/PortSearchDlg.h"

#include "shell/app/DialogSize.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"
#include "shell/core/VelmoraApp.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace {

// The widest values a progress report shows: a three-digit port number (USB
// and other ports are numbered above 32) and the highest rate.
constexpr int kWidestPort = 888;
constexpr int kWidestBaud = 115200;
constexpr int kMinWidth = 360;  // the hint wraps into a few lines at most

}  // namespace

int AUTODETECTCOMM(PortSearchArgs* args)
{
    args->search->SearchSerialPorts();
    return 1;
}

CBaudAutoDetectDlg::CBaudAutoDetectDlg(QWidget* parent)
    : CBaudAutoDetectDlg(theApp.m_SysParam, parent)
{
}

CBaudAutoDetectDlg::CBaudAutoDetectDlg(CSysParam& sys, QWidget* parent)
    : QDialog(parent)
    , m_sys(sys)
{
    setWindowTitle(QStringLiteral("Searching for the drive"));
    auto* hint = new QLabel(QStringLiteral("The search may take a while. Cancel it to set the connection by hand."),
                            this);
    hint->setWordWrap(true);
    m_ctlProgress = new QProgressBar(this);
    m_ctlProgress->setTextVisible(false);
    m_pStatus = new QLabel(this);
    auto* start = new QPushButton(QStringLiteral("Start"), this);
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    start->setAutoDefault(false);
    // The search starts by itself: a start button would do nothing, so it is not shown.
    start->hide();
    m_pCancel->setAutoDefault(false);
    SetDlgCtrlID(hint, IDC_HINT);
    SetDlgCtrlID(m_ctlProgress, IDC_PROGRESS);
    SetDlgCtrlID(m_pStatus, IDC_STATUS);
    SetDlgCtrlID(start, IDC_START);
    SetDlgCtrlID(m_pCancel, IDC_CANCEL);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(start);
    buttons->addWidget(m_pCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(m_ctlProgress);
    layout->addWidget(m_pStatus);
    layout->addLayout(buttons);

    connect(m_pCancel, &QPushButton::clicked, this, &CBaudAutoDetectDlg::OnCancel);
    // Reports come from the worker's thread; the widgets change on this one.
    connect(this, &CBaudAutoDetectDlg::SearchProgress, this, &CBaudAutoDetectDlg::OnSearchProgress,
            Qt::QueuedConnection);
    connect(&m_worker, &CDriveWorker::Finished, this, &CBaudAutoDetectDlg::OnSearchEnded);
    OnInitDialog();
}

CBaudAutoDetectDlg::~CBaudAutoDetectDlg()
{
    m_worker.Stop();  // before the search it runs goes
}

void CBaudAutoDetectDlg::RunSearch(CSysParam& sys)
{
    CBaudAutoDetectDlg dlg(sys, nullptr);
    dlg.exec();
}

bool CBaudAutoDetectDlg::OnInitDialog()
{
    m_ctlProgress->setRange(1, CPortSearch::kMaxSlave);
    m_ctlProgress->setValue(1);
    m_startTimer.start(kStartDelayMs, this);
    TranslateDialog(this, IDD);
    // Room for the longest progress text from the start, so the dialog does
    // not grow (and move its button) when the first report comes.
    const QString widest = LangFormat("IDS_BaudAutoDetectDlg_8", kWidestPort, kWidestBaud, CPortSearch::kMaxSlave);
    m_pStatus->setMinimumSize(m_pStatus->fontMetrics().horizontalAdvance(widest),
                              m_pStatus->fontMetrics().height());
    FitDialogToTexts(this, kMinWidth);
    return true;
}

bool CBaudAutoDetectDlg::IsSearching() const
{
    return m_worker.IsRunning();
}

void CBaudAutoDetectDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_startTimer.timerId())
        OnTimer(kTimerStart);
    else
        QDialog::timerEvent(event);
}

void CBaudAutoDetectDlg::OnTimer(int id)
{
    if (id == kTimerStart) {
        m_startTimer.stop();
        StartWorker();
    }
}

void CBaudAutoDetectDlg::StartWorker()
{
    m_pSearch = std::make_unique<CPortSearch>(m_sys, m_worker.StopCheck());
    m_pSearch->SetPortList(m_fnPorts);
    m_pSearch->SetProgressReport([this](int port, int position, int shownSlave, int baud) {
        emit SearchProgress(port, position, shownSlave, baud);
    });
    m_args.search = m_pSearch.get();
    m_worker.Start(
        [this, args = &m_args] {
            // The program's port stays closed while the search probes the
            // ports; a stream the drive may still send on it is stopped first
            // (the comm lock lets a request in progress finish before the close).
            m_sys.StopRunningStream();
            m_sys.ClosePort();
            return AUTODETECTCOMM(args) != 0;
        },
        QStringLiteral("AUTODETECTCOMM"));
}

void CBaudAutoDetectDlg::OnSearchEnded()
{
    // The worker has stopped, so the caller never opens the port while the search still holds one.
    m_pSearch->ApplyTo(m_sys);
    done(QDialog::Rejected);
}

void CBaudAutoDetectDlg::OnSearchProgress(int port, int position, int shownSlave, int baud)
{
    m_ctlProgress->setValue(position);
    m_strStatus = LangFormat("IDS_BaudAutoDetectDlg_8", port, baud, shownSlave);
    m_pStatus->setText(m_strStatus);
}

void CBaudAutoDetectDlg::OnCancel()
{
    if (!m_pSearch) {
        // Cancelled before the search began: nothing was touched.
        m_startTimer.stop();
        done(QDialog::Rejected);
        return;
    }
    // The worker stops after the request in progress; its end then ends the dialog.
    m_worker.RequestStop();
    m_pCancel->setEnabled(false);
}

void CBaudAutoDetectDlg::reject()
{
    OnCancel();
}

void CBaudAutoDetectDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
    case Qt::Key_Escape:
        event->accept();  // only the cancel button ends the search
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
