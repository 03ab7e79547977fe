#include "DlgParamDownload.h"

#include "ControlId.h"
#include "LangText.h"
#include "ParamEditorLink.h"
#include "ParamReadJob.h"
#include "PercentProgressCtrl.h"
#include "SysParam.h"
#include "UserPrompt.h"
#include "VelmoraApp.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace {

// How long the destructor blocks at a time while it waits for a worker.
constexpr int kWorkerWaitSliceMs = 10;

}  // namespace

int ParamReadThread(CDlgParamDownload* dlg)
{
    const bool complete = dlg->m_pJob->Run();
    emit dlg->WorkerEnded(complete);
    return complete ? 1 : 0;
}

CDlgParamDownload::CDlgParamDownload(QWidget* parent)
    : QDialog(parent)
    , m_sys(theApp.m_SysParam)
{
    setWindowTitle(QStringLiteral("Reading parameters"));
    m_listMessages = new QListWidget(this);
    m_listMessages->setSortingEnabled(true);
    m_pStatus = new QLabel(this);
    m_ctlProgress = new CPercentProgressCtrl(this);
    m_pStop = new QPushButton(QStringLiteral("Return"), this);
    m_pStop->setAutoDefault(false);  // Enter never presses it
    m_pClose1s = new QCheckBox(QStringLiteral("Close 1 s after the end"), this);
    SetDlgCtrlID(m_listMessages, IDC_MESSAGES);
    SetDlgCtrlID(m_pStatus, IDC_STATUS);
    SetDlgCtrlID(m_ctlProgress, IDC_PROGRESS);
    SetDlgCtrlID(m_pStop, IDC_STOP);
    SetDlgCtrlID(m_pClose1s, IDC_CLOSE1S);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pClose1s);
    buttons->addStretch();
    buttons->addWidget(m_pStop);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_listMessages);
    layout->addWidget(m_pStatus);
    layout->addWidget(m_ctlProgress);
    layout->addLayout(buttons);
    resize(420, 300);

    connect(m_pStop, &QPushButton::clicked, this, &CDlgParamDownload::OnStop);
    connect(m_pClose1s, &QCheckBox::clicked, this, &CDlgParamDownload::ToggleClose1s);
    // Emitted on the worker's thread; the end is handled on this one.
    connect(this, &CDlgParamDownload::WorkerEnded, this, &CDlgParamDownload::OnWorkerEnded, Qt::QueuedConnection);
}

CDlgParamDownload::~CDlgParamDownload()
{
    if (!m_hThread)
        return;
    m_bStop = 1;
    while (!m_hThread->wait(QDeadlineTimer(kWorkerWaitSliceMs))) {
        // Lets a call the worker makes on this thread through, should it wait for one.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
    delete m_hThread;
}

void CDlgParamDownload::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
}

bool CDlgParamDownload::OnInitDialog()
{
    TranslateDialog(this, IDD);
    m_pClose1s->setChecked(m_sys.m_bClose1s != 0);
    m_nCountdown = kCountdownStart;
    m_bDone = 0;
    m_bStop = 0;
    m_timer.start(kTimerPeriodMs, this);
    m_ctlProgress->setRange(0, static_cast<int>(m_arrRecords.size()));
    m_ctlProgress->setValue(0);

    m_pJob = std::make_unique<CParamReadJob>(m_sys, m_arrRecords, m_bStop);
    // The job reports from the worker's thread; the widgets change on this one.
    connect(m_pJob.get(), &CParamReadJob::MessagesCleared, m_listMessages, &QListWidget::clear,
            Qt::QueuedConnection);
    connect(m_pJob.get(), &CParamReadJob::MessageAdded, m_listMessages,
            [this](const QString& line) { m_listMessages->addItem(line); }, Qt::QueuedConnection);
    connect(m_pJob.get(), &CParamReadJob::StatusChanged, m_pStatus, &QLabel::setText, Qt::QueuedConnection);
    connect(m_pJob.get(), &CParamReadJob::ProgressChanged, m_ctlProgress, &CPercentProgressCtrl::setValue,
            Qt::QueuedConnection);
    m_hThread = QThread::create([this] { ParamReadThread(this); });
    m_hThread->start();
    return true;
}

bool CDlgParamDownload::IsWorkerRunning() const
{
    return m_hThread && !m_bWorkerEnded;
}

QString CDlgParamDownload::StatusText() const
{
    return m_pStatus->text();
}

QStringList CDlgParamDownload::MessageLines() const
{
    QStringList lines;
    for (int i = 0; i < m_listMessages->count(); ++i)
        lines << m_listMessages->item(i)->text();
    return lines;
}

void CDlgParamDownload::OnWorkerEnded(bool complete)
{
    m_hThread->wait();  // its job has returned; only the thread's own end is left
    m_bWorkerEnded = true;
    if (complete && !m_bStop) {
        // A read stopped half-way reaches no table; an empty list has nothing to hand over.
        if (!m_arrRecords.isEmpty()) {
            if (IParamEditorView* view = OpenParamEditorView())
                view->AfterRead();
        }
        m_bDone = 1;
    }
    if (m_bStop)
        PostClose();
}

void CDlgParamDownload::OnStop()
{
    if (IsWorkerRunning()) {
        const int answer = prompt::MessageBox(GetLangString(QStringLiteral("IDS_DlgParamDownload_9")),
                                              GetLangString(QStringLiteral("IDS_DlgParamDownload_10")),
                                              prompt::MB_OKCANCEL, this);
        if (answer != prompt::IDOK) {
            m_bStop = 0;
            return;
        }
        m_bStop = 1;
        if (IsWorkerRunning()) {
            // The worker ends after the request in progress; its end closes the dialog.
            m_pStop->setEnabled(false);
            return;
        }
    }
    m_bStop = 1;
    PostClose();
}

void CDlgParamDownload::OnClose()
{
    if (!m_bStop) {
        OnStop();  // posts the close once the stop is confirmed
        return;
    }
    if (IsWorkerRunning())
        return;  // the worker's end closes the dialog
    m_timer.stop();
    QDialog::done(QDialog::Rejected);
}

void CDlgParamDownload::PostClose()
{
    QMetaObject::invokeMethod(this, &CDlgParamDownload::OnClose, Qt::QueuedConnection);
}

void CDlgParamDownload::OnTimer(int /*id*/)
{
    if (!m_bDone || !m_sys.m_bClose1s)
        return;
    if (m_nCountdown > 0) {
        --m_nCountdown;
        m_pStop->setText(GetLangString(QStringLiteral("IDS_DlgParamDownload_11")));
    }
    if (m_nCountdown == 0) {
        m_pStop->setText(GetLangString(QStringLiteral("IDS_DlgParamDownload_12")));
        m_timer.stop();
        PostClose();
    }
}

void CDlgParamDownload::ToggleClose1s()
{
    m_sys.m_bClose1s = m_sys.m_bClose1s ? 0 : 1;
    m_pClose1s->setChecked(m_sys.m_bClose1s != 0);
    m_sys.WriteClose1s();
}

void CDlgParamDownload::reject()
{
    OnClose();
}

void CDlgParamDownload::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer.timerId())
        OnTimer(kTimerId);
    else
        QDialog::timerEvent(event);
}

void CDlgParamDownload::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
    case Qt::Key_Escape:
        event->accept();  // only the button, the close box and the countdown end the dialog
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
