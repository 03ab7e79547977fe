#include "DlgParamUpload.h"

#include "ControlId.h"
#include "LangText.h"
#include "ParamWriteJob.h"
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

int ParamWriteThread(CDlgParamUpload* dlg)
{
    const bool complete = dlg->m_pJob->Run();
    emit dlg->WorkerEnded(complete);
    return complete ? 1 : 0;
}

CDlgParamUpload::CDlgParamUpload(QWidget* parent)
    : QDialog(parent)
    , m_sys(theApp.m_SysParam)
    , m_nSettleMs(CParamWriteJob::kLinkSettleMs)
{
    setWindowTitle(QStringLiteral("Writing parameters"));
    m_listMessages = new QListWidget(this);
    m_listMessages->setSortingEnabled(true);
    m_pStatus = new QLabel(this);
    m_ctlProgress = new CPercentProgressCtrl(this);
    m_pStop = new QPushButton(QStringLiteral("Stop"), this);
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

    connect(m_pStop, &QPushButton::clicked, this, &CDlgParamUpload::OnStop);
    connect(m_pClose1s, &QCheckBox::clicked, this, &CDlgParamUpload::ToggleClose1s);
    // Emitted on the worker's thread; the end is handled on this one.
    connect(this, &CDlgParamUpload::WorkerEnded, this, &CDlgParamUpload::OnWorkerEnded, Qt::QueuedConnection);
}

CDlgParamUpload::~CDlgParamUpload()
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

void CDlgParamUpload::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
}

bool CDlgParamUpload::OnInitDialog()
{
    TranslateDialog(this, IDD);
    m_pStop->setText(GetLangString(QStringLiteral("IDS_DlgParamUpload_6")));
    m_pClose1s->setChecked(m_sys.m_bClose1s != 0);
    m_nCountdown = kCountdownStart;
    m_bDone = 0;
    m_bStop = 0;
    m_timer.start(kTimerPeriodMs, this);
    m_ctlProgress->setRange(0, static_cast<int>(m_arrRecords.size()));
    m_ctlProgress->setValue(0);

    m_pJob = std::make_unique<CParamWriteJob>(m_sys, m_arrRecords, m_bStop);
    m_pJob->SetLinkSettleMs(m_nSettleMs);
    m_pJob->SetWordOrderQuestion([this] {
        if (m_bStop)
            return false;
        // The box belongs to this thread; the worker waits for the answer.
        bool write = false;
        QMetaObject::invokeMethod(this, [this, &write] { write = AskWordOrder(); }, Qt::BlockingQueuedConnection);
        return write;
    });
    // The job reports from the worker's thread; the widgets change on this one.
    connect(m_pJob.get(), &CParamWriteJob::MessagesCleared, m_listMessages, &QListWidget::clear,
            Qt::QueuedConnection);
    connect(m_pJob.get(), &CParamWriteJob::MessageAdded, m_listMessages,
            [this](const QString& line) { m_listMessages->addItem(line); }, Qt::QueuedConnection);
    connect(m_pJob.get(), &CParamWriteJob::StatusChanged, m_pStatus, &QLabel::setText, Qt::QueuedConnection);
    connect(m_pJob.get(), &CParamWriteJob::ProgressChanged, m_ctlProgress, &CPercentProgressCtrl::setValue,
            Qt::QueuedConnection);
    m_hThread = QThread::create([this] { ParamWriteThread(this); });
    m_hThread->start();
    return true;
}

bool CDlgParamUpload::IsWorkerRunning() const
{
    return m_hThread && !m_bWorkerEnded;
}

QString CDlgParamUpload::StatusText() const
{
    return m_pStatus->text();
}

QStringList CDlgParamUpload::MessageLines() const
{
    QStringList lines;
    for (int i = 0; i < m_listMessages->count(); ++i)
        lines << m_listMessages->item(i)->text();
    return lines;
}

void CDlgParamUpload::OnWorkerEnded(bool complete)
{
    m_hThread->wait();  // its job has returned; only the thread's own end is left
    m_bWorkerEnded = true;
    if (complete && !m_bStop)
        m_bDone = 1;
    if (m_bStop)
        PostClose();
}

bool CDlgParamUpload::AskWordOrder()
{
    if (m_bStop)
        return false;  // a stop was confirmed meanwhile: the worker ends before this record
    return prompt::MessageBox(GetLangString(QStringLiteral("IDS_DlgParamUpload_11")), QString(),
                              prompt::MB_YESNO | prompt::MB_ICONQUESTION, this) == prompt::IDYES;
}

void CDlgParamUpload::OnStop()
{
    if (IsWorkerRunning()) {
        const int answer = prompt::MessageBox(GetLangString(QStringLiteral("IDS_DlgParamUpload_7")),
                                              GetLangString(QStringLiteral("IDS_DlgParamUpload_8")),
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

void CDlgParamUpload::OnClose()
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

void CDlgParamUpload::PostClose()
{
    QMetaObject::invokeMethod(this, &CDlgParamUpload::OnClose, Qt::QueuedConnection);
}

void CDlgParamUpload::OnTimer(int /*id*/)
{
    if (!m_bDone || !m_sys.m_bClose1s)
        return;
    if (m_nCountdown > 0) {
        --m_nCountdown;
        m_pStop->setText(GetLangString(QStringLiteral("IDS_DlgParamUpload_9")));
    }
    if (m_nCountdown == 0) {
        m_pStop->setText(GetLangString(QStringLiteral("IDS_DlgParamUpload_10")));
        m_timer.stop();
        PostClose();
    }
}

void CDlgParamUpload::ToggleClose1s()
{
    m_sys.m_bClose1s = m_sys.m_bClose1s ? 0 : 1;
    m_pClose1s->setChecked(m_sys.m_bClose1s != 0);
    m_sys.WriteClose1s();
}

void CDlgParamUpload::reject()
{
    OnClose();
}

void CDlgParamUpload::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer.timerId())
        OnTimer(kTimerId);
    else
        QDialog::timerEvent(event);
}

void CDlgParamUpload::keyPressEvent(QKeyEvent* event)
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
