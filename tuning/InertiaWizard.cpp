/*
 * Hosts the inertia identification pages in one modal dialog. Each page owns a job queue:
 * RunCommand posts a job and locks the page's commands until the queue reports Idle, and EndPage
 * closes the queue with a closing job, after which Closed makes the page emit Finished with the
 * stored exit. The wizard receives Finished queued, looks up the next page for the current page
 * and exit in its step table, deletes the old page and builds the next one or ends the dialog.
 * Esc, the close box and Enter are passed to the page's CancelAction or DefaultAction, so the page
 * ends itself.
 */
#include "tuning/InertiaWizard.h"

#include "controls/HoldButton.h"
#include "shell/core/ControlId.h"
#include "tuning/NewInertiaPages.h"
#include "tuning/OldInertiaPages.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

CWizardPage::CWizardPage(int dialogId, QWidget* parent)
    : QWidget(parent)
    , m_nDialogId(dialogId)
    , m_jobs(QStringLiteral("inertia identification %1").arg(dialogId), this)
{
    // Idle means no job is left: the lock lifts and, unless the page is ending, the page's own
    // UpdateControls runs.
    connect(&m_jobs, &CDriveJobQueue::Idle, this, [this] { Lock(false); });
    // Finished comes only after the queue has closed, so after the closing job ran, and carries
    // the exit EndPage stored.
    connect(&m_jobs, &CDriveJobQueue::Closed, this, [this] { emit Finished(m_exit); });
}

CWizardPage::~CWizardPage()
{
    // A derived page's destructor has already run by now, so a page whose jobs use its own members
    // must finish the queue in its own destructor.
    m_jobs.Finish();
}

void CWizardPage::RunCommand(CDriveJobQueue::Job job)
{
    // Only a job the queue accepted locks the commands; a refused post leaves the page as it was.
    if (m_jobs.Post(std::move(job)))
        Lock(true);
}

void CWizardPage::EndPage(PageExit exit, CDriveJobQueue::Job closing)
{
    // A second EndPage, for example Close pressed while ending, is ignored, so the first exit and
    // closing job stand.
    if (m_bEnding)
        return;
    m_bEnding = true;
    m_exit = exit;
    Lock(true);
    m_jobs.Close(std::move(closing));
}

int CWizardPage::Box(const CDriveWorker& worker, const QString& text, const QString& caption) const
{
    return m_jobs.Box(worker, text, caption);
}

void CWizardPage::Lock(bool locked)
{
    // findChildren walks every descendant, so controls inside nested frames are locked too.
    for (QWidget* w : findChildren<QWidget*>()) {
        const bool command = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QComboBox*>(w);
        // The hold buttons stay live (a held one must report its release), and so does Close or Exit.
        if (!command || qobject_cast<CHoldButton*>(w) || GetDlgCtrlID(w) == 2)
            continue;
        // Once the page is ending, even a later unlock from Idle leaves the commands disabled.
        w->setEnabled(!locked && !m_bEnding);
    }
    if (!locked && !m_bEnding)
        UpdateControls();
}

CInertiaWizard::CInertiaWizard(Factory factory, std::vector<Step> steps, int firstPage, QWidget* parent)
    : QDialog(parent)
    , m_factory(std::move(factory))
    , m_steps(std::move(steps))
{
    m_pLayout = new QVBoxLayout(this);
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    ShowPage(firstPage);
}

CInertiaWizard::~CInertiaWizard() = default;

void CInertiaWizard::ShowPage(int page)
{
    m_nPage = page;
    m_pPage = m_factory(page, this);
    m_history.push_back(page);
    m_pLayout->addWidget(m_pPage);
    setWindowTitle(m_pPage->windowTitle());
    // Queued: a page finished by its own handler is deleted after that handler.
    connect(m_pPage, &CWizardPage::Finished, this, &CInertiaWizard::OnPageFinished, Qt::QueuedConnection);
    m_pPage->show();
    adjustSize();
    // OnEnter comes after show and adjustSize, so the page's reads and timers start on a visible
    // page.
    m_pPage->OnEnter();
}

void CInertiaWizard::OnPageFinished(PageExit exit)
{
    CWizardPage* page = qobject_cast<CWizardPage*>(sender());
    // A Finished from a page that is no longer current is dropped.
    if (page != m_pPage)
        return;
    int next = kEnd;
    // The whole table is scanned and the last match wins; with no match, next stays kEnd and the
    // wizard ends.
    for (const Step& step : m_steps) {
        if (step.from == m_nPage && step.exit == exit)
            next = step.to;
    }
    m_pLayout->removeWidget(m_pPage);
    m_pPage->hide();
    // deleteLater defers the deletion to the event loop instead of deleting at once.
    m_pPage->deleteLater();
    m_pPage = nullptr;
    if (next == kEnd) {
        m_nPage = kEnd;
        // Only Next into kEnd accepts. For example, the identification page's Next gives Accepted,
        // and Close from any page gives Rejected.
        done(exit == PageExit::Next ? Accepted : Rejected);
        return;
    }
    ShowPage(next);
}

void CInertiaWizard::reject()
{
    // With a page shown, Esc goes to the page's own Close or Exit, which ends it through its
    // closing job.
    if (m_pPage)
        m_pPage->CancelAction();
    else
        QDialog::reject();
}

void CInertiaWizard::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_pPage) {
        m_pPage->DefaultAction();
        return;
    }
    QDialog::keyPressEvent(event);  // Esc: reject
}

void CInertiaWizard::closeEvent(QCloseEvent* event)
{
    if (m_pPage) {
        // The page ends itself (servo off, protection back) and the wizard follows.
        event->ignore();
        m_pPage->CancelAction();
        return;
    }
    QDialog::closeEvent(event);
}

namespace {

enum OldPage { kOldCheck, kOldSet, kOldIdentify };
enum NewPage { kNewSet, kNewCheck, kNewIdentify };

}  // namespace

CInertiaWizard* CreateOldInertiaWizard(QWidget* parent)
{
    // Any page id other than the check and settings pages builds the identification page.
    const auto factory = [](int page, QWidget* host) -> CWizardPage* {
        switch (page) {
        case kOldCheck: return new CInertiaParaCheckDlg(host);
        case kOldSet: return new CInertiaParaSetDlg(host);
        default: return new CInertiaIdentifyDlg(host);
        }
    };
    std::vector<CInertiaWizard::Step> steps = {
        {kOldCheck, PageExit::Next, kOldSet},   {kOldCheck, PageExit::Close, CInertiaWizard::kEnd},
        {kOldSet, PageExit::Next, kOldIdentify}, {kOldSet, PageExit::Back, kOldCheck},
        {kOldSet, PageExit::Close, CInertiaWizard::kEnd}, {kOldIdentify, PageExit::Back, kOldSet},
        {kOldIdentify, PageExit::Next, CInertiaWizard::kEnd}, {kOldIdentify, PageExit::Close, CInertiaWizard::kEnd},
    };
    return new CInertiaWizard(factory, std::move(steps), kOldCheck, parent);
}

CInertiaWizard* CreateNewInertiaWizard(QWidget* parent)
{
    const auto factory = [](int page, QWidget* host) -> CWizardPage* {
        switch (page) {
        case kNewSet: return new CNewInertiaParaSetDlg(host);
        case kNewCheck: return new CNewInertiaParaCheckDlg(host);
        default: return new CNewInertiaIdentifyDlg(host);
        }
    };
    // The new wizard starts at settings; Back from settings leads to the check page, and Next from
    // the check page leads back to settings.
    std::vector<CInertiaWizard::Step> steps = {
        {kNewSet, PageExit::Back, kNewCheck},      {kNewSet, PageExit::Next, kNewIdentify},
        {kNewSet, PageExit::Close, CInertiaWizard::kEnd}, {kNewCheck, PageExit::Next, kNewSet},
        {kNewCheck, PageExit::Close, CInertiaWizard::kEnd}, {kNewIdentify, PageExit::Back, kNewSet},
        {kNewIdentify, PageExit::Next, CInertiaWizard::kEnd}, {kNewIdentify, PageExit::Close, CInertiaWizard::kEnd},
    };
    return new CInertiaWizard(factory, std::move(steps), kNewSet, parent);
}

void RunOldInertiaWizard(QWidget* parent)
{
    CInertiaWizard* wizard = CreateOldInertiaWizard(parent);
    wizard->exec();
    delete wizard;
}

void RunNewInertiaWizard(QWidget* parent)
{
    CInertiaWizard* wizard = CreateNewInertiaWizard(parent);
    wizard->exec();
    delete wizard;
}
