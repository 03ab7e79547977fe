#include "params/ParamTransferDlg.h"

#include "params/LinkLossWatch.h"

#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "shell/core/LinkErrorWords.h"
#include "platform/drivelink/LinkError.h"
#include "shell/core/SysParam.h"
#include "platform/UserPrompt.h"
#include "shell/core/VelmoraApp.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace {

constexpr int kMinWidth = 420;      // the dialog's width for short lines
constexpr int kHeight = 300;
constexpr double kMaxScreenShare = 0.9;  // longer lines scroll rather than widen the dialog past the screen

QString LangText(const char* key)
{
    return GetLangString(QString::fromLatin1(key));
}

}  // namespace

CParamTransferDlg::CParamTransferDlg(const Setup& setup, QWidget* parent)
    : QDialog(parent)
    , m_sys(theApp.m_SysParam)
    , m_setup(setup)
{
    setWindowTitle(setup.title);
    m_listMessages = new QListWidget(this);
    m_listMessages->setSortingEnabled(true);
    // Whole lines: a line wider than the list scrolls sideways, it is never cut.
    m_listMessages->setTextElideMode(Qt::ElideNone);
    m_listMessages->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pStatus = new QLabel(this);
    // A long status (a lost link's message) wraps: it never widens the dialog past the screen.
    m_pStatus->setWordWrap(true);
    m_ctlProgress = new CPercentProgressCtrl(this);
    m_pStop = new QPushButton(setup.stopLabel, this);
    m_pStop->setAutoDefault(false);  // Enter never presses it
    m_pClose1s = new QCheckBox(QStringLiteral("Close 1 s after the end"), this);
    SetDlgCtrlID(m_listMessages, setup.ids.messages);
    SetDlgCtrlID(m_pStatus, setup.ids.status);
    SetDlgCtrlID(m_ctlProgress, setup.ids.progress);
    SetDlgCtrlID(m_pStop, setup.ids.stop);
    SetDlgCtrlID(m_pClose1s, setup.ids.close1s);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pClose1s);
    buttons->addStretch();
    buttons->addWidget(m_pStop);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_listMessages);
    layout->addWidget(m_pStatus);
    layout->addWidget(m_ctlProgress);
    layout->addLayout(buttons);
    resize(kMinWidth, kHeight);

    connect(m_pStop, &QPushButton::clicked, this, &CParamTransferDlg::OnStop);
    connect(m_pClose1s, &QCheckBox::clicked, this, &CParamTransferDlg::ToggleClose1s);
    connect(&m_worker, &CDriveWorker::Finished, this, &CParamTransferDlg::OnWorkerEnded);
}

CParamTransferDlg::~CParamTransferDlg()
{
    StopWorker();
}

void CParamTransferDlg::StopWorker()
{
    if (!m_worker.IsRunning())
        return;
    m_bStop = 1;
    m_worker.Stop();
}

void CParamTransferDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
}

bool CParamTransferDlg::OnInitDialog()
{
    TranslateDialog(this, m_setup.ids.idd);
    if (m_setup.stopLabelKey)
        m_pStop->setText(LangText(m_setup.stopLabelKey));
    m_pClose1s->setChecked(m_sys.m_bClose1s != 0);
    m_nCountdown = kCountdownStart;
    m_bDone = 0;
    m_bStop = 0;
    m_timer.start(kTimerPeriodMs, this);
    m_ctlProgress->setRange(0, static_cast<int>(m_arrRecords.size()));
    m_ctlProgress->setValue(0);
    FitWidthToLines();

    m_worker.Start(CreateJob(), QStringLiteral("parameter transfer"));
    return true;
}

void CParamTransferDlg::FitWidthToLines()
{
    // A time-out is the failure a user meets most: its line for the longest name.
    const QString words = LinkErrorWords(drivelink::kTimeout);
    const QFontMetrics metrics = m_listMessages->fontMetrics();
    int widest = 0;
    const CParamRecord* longest = nullptr;
    for (const CParamRecord& record : m_arrRecords) {
        if (!longest || record.m_strName.size() > longest->m_strName.size())
            longest = &record;
    }
    if (longest) {
        const QString line = LangFormat(m_setup.failureLineKey, qUtf8Printable(longest->m_strNum),
                                        qUtf8Printable(longest->m_strName), static_cast<unsigned long>(drivelink::kTimeout),
                                        qUtf8Printable(words));
        widest = metrics.horizontalAdvance(line);
    }
    // The list's frame, its scroll bar and the layout's margins round the line.
    const int chrome = width() - m_listMessages->viewport()->width() + 2 * metrics.averageCharWidth();
    int wanted = qMax(kMinWidth, widest + chrome);
    const QScreen* screen = this->screen();
    if (screen)
        wanted = qMin(wanted, static_cast<int>(screen->availableGeometry().width() * kMaxScreenShare));
    if (wanted <= width())
        return;
    resize(wanted, height());
    // Shown already, it widened to the right: it moves left as far as it must to stay on its screen.
    if (screen) {
        const QRect free = screen->availableGeometry();
        const int overhang = frameGeometry().right() - free.right();
        if (overhang > 0)
            move(qMax(free.left(), x() - overhang), y());
    }
}

bool CParamTransferDlg::IsWorkerRunning() const
{
    return m_worker.IsRunning();
}

QString CParamTransferDlg::StatusText() const
{
    return m_pStatus->text();
}

QStringList CParamTransferDlg::MessageLines() const
{
    QStringList lines;
    for (int i = 0; i < m_listMessages->count(); ++i)
        lines << m_listMessages->item(i)->text();
    return lines;
}

void CParamTransferDlg::OnWorkerEnded(bool complete)
{
    if (!complete && !m_bStop && !m_strLinkLost.isEmpty()) {
        OnRunComplete();
        if (m_setup.endedLabelKey)
            m_pStop->setText(LangText(m_setup.endedLabelKey));
        prompt::MessageBox(m_strLinkLost, CLinkLossWatch::Caption(), prompt::MB_OK | prompt::MB_ICONWARNING, this);
        return;
    }
    if (complete && !m_bStop) {
        OnRunComplete();
        m_bDone = 1;
        // Nothing is left to stop: the button now only closes the dialog.
        if (m_setup.endedLabelKey)
            m_pStop->setText(LangText(m_setup.endedLabelKey));
    }
    if (m_bStop)
        PostClose();
}

void CParamTransferDlg::OnStop()
{
    if (IsWorkerRunning()) {
        const int answer = prompt::MessageBox(LangText(m_setup.stopQuestionKey), LangText(m_setup.stopCaptionKey),
                                              prompt::MB_OKCANCEL, this);
        if (answer != prompt::IDOK) {
            m_bStop = 0;
            return;
        }
        m_bStop = 1;
        if (IsWorkerRunning()) {
            // The worker ends after the request in progress; its end closes the dialog.
            m_worker.RequestStop();
            m_pStop->setEnabled(false);
            return;
        }
    }
    m_bStop = 1;
    PostClose();
}

void CParamTransferDlg::OnClose()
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

void CParamTransferDlg::PostClose()
{
    QMetaObject::invokeMethod(this, &CParamTransferDlg::OnClose, Qt::QueuedConnection);
}

void CParamTransferDlg::OnTimer(int /*id*/)
{
    if (!m_bDone || !m_sys.m_bClose1s)
        return;
    if (m_nCountdown > 0) {
        --m_nCountdown;
        m_pStop->setText(LangText(m_setup.countingDownKey));
    }
    if (m_nCountdown == 0) {
        m_pStop->setText(LangText(m_setup.closingKey));
        m_timer.stop();
        PostClose();
    }
}

void CParamTransferDlg::ToggleClose1s()
{
    m_sys.m_bClose1s = m_sys.m_bClose1s ? 0 : 1;
    m_pClose1s->setChecked(m_sys.m_bClose1s != 0);
    m_sys.WriteClose1s();
}

void CParamTransferDlg::reject()
{
    OnClose();
}

void CParamTransferDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer.timerId())
        OnTimer(m_setup.ids.timer);
    else
        QDialog::timerEvent(event);
}

void CParamTransferDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
    case Qt::Key_Escape:
        event->accept();
        // While the run goes only the button (with its question) and the
        // close box end it; once the run has ended, Enter presses the button
        // (Return) and Esc closes.
        if (m_bInitDone && !IsWorkerRunning())
            OnStop();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
