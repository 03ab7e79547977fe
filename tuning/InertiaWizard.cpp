#include "tuning/InertiaWizard.h"

#include "tuning/NewInertiaPages.h"
#include "tuning/OldInertiaPages.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

CWizardPage::CWizardPage(int dialogId, QWidget* parent)
    : QWidget(parent)
    , m_nDialogId(dialogId)
{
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
    m_pPage->OnEnter();
}

void CInertiaWizard::OnPageFinished(PageExit exit)
{
    CWizardPage* page = qobject_cast<CWizardPage*>(sender());
    if (page != m_pPage)
        return;
    int next = kEnd;
    for (const Step& step : m_steps) {
        if (step.from == m_nPage && step.exit == exit)
            next = step.to;
    }
    m_pLayout->removeWidget(m_pPage);
    m_pPage->hide();
    m_pPage->deleteLater();
    m_pPage = nullptr;
    if (next == kEnd) {
        m_nPage = kEnd;
        done(exit == PageExit::Next ? Accepted : Rejected);
        return;
    }
    ShowPage(next);
}

void CInertiaWizard::reject()
{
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
