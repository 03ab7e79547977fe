#pragma once
#include "shell/core/DriveJobQueue.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

// How a wizard page was left.
enum class PageExit { Next, Back, Close };

// One page of an inertia identification wizard: a form of its own dialog
// template (its id and texts), shown inside the wizard's one window. The page
// reads and starts its timers in OnEnter, and ends every drive state it began
// before it reports Finished.
//
// Its drive sequences run one after the other on the page's worker (Jobs());
// the page's commands are locked while one runs, apart from Close or Exit
// (control 2) and the hold buttons. Ending the page stops the job that runs,
// makes the page's closing writes on the worker and then reports Finished.
// A page whose jobs use members of its own calls Jobs().Finish() first in its
// destructor.
class CWizardPage : public QWidget {
    Q_OBJECT
public:
    explicit CWizardPage(int dialogId, QWidget* parent = nullptr);
    ~CWizardPage() override;
    int DialogId() const { return m_nDialogId; }

    // The page has been shown: its opening (reads, timers).
    virtual void OnEnter() {}
    // Enter: the page's Next or Finish, as its default button.
    virtual void DefaultAction() = 0;
    // Esc or the close box: the page's Close or Exit.
    virtual void CancelAction() = 0;

    CDriveJobQueue& Jobs() { return m_jobs; }
    // EndPage was called: the page is on its way out.
    bool IsEnding() const { return m_bEnding; }

signals:
    void Finished(PageExit exit);

protected:
    // Posts a command's job; the commands stay locked until the jobs have ended.
    void RunCommand(CDriveJobQueue::Job job);
    // Ends the page (once): the running job is stopped, closing runs on the
    // worker (may be empty), then Finished(exit).
    void EndPage(PageExit exit, CDriveJobQueue::Job closing = {});
    // The page's own enabling (servo state, modes), applied when the lock is lifted.
    virtual void UpdateControls() {}
    // For a job: a box over the page, while the job waits; text n with caption n + 1 of a key prefix.
    int Box(const CDriveWorker& worker, const QString& text, const QString& caption) const;

private:
    void Lock(bool locked);

    int m_nDialogId;
    bool m_bEnding = false;
    PageExit m_exit = PageExit::Close;
    CDriveJobQueue m_jobs;
};

// The wizard: one modal window, one state machine. Each step ends the page on
// show (it reports Finished), makes the next page from the table and shows
// it in the same window; a step to no page ends the wizard. There is no
// nesting of modal loops for Back and Next.
class CInertiaWizard : public QDialog {
    Q_OBJECT
public:
    static constexpr int kEnd = -1;
    struct Step {
        int from;
        PageExit exit;
        int to;  // kEnd: the wizard ends
    };
    using Factory = std::function<CWizardPage*(int page, QWidget* parent)>;

    CInertiaWizard(Factory factory, std::vector<Step> steps, int firstPage, QWidget* parent = nullptr);
    ~CInertiaWizard() override;

    int CurrentPageId() const { return m_nPage; }
    CWizardPage* CurrentPage() const { return m_pPage; }
    // The pages shown so far, in order (tests).
    const std::vector<int>& History() const { return m_history; }

    void reject() override;  // Esc and the close box: the page's own Close or Exit

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowPage(int page);
    void OnPageFinished(PageExit exit);

    Factory m_factory;
    std::vector<Step> m_steps;
    QVBoxLayout* m_pLayout = nullptr;
    CWizardPage* m_pPage = nullptr;
    int m_nPage = kEnd;
    std::vector<int> m_history;
};

// The old-drive wizard: parameter check (135), settings (136), identification (137).
void RunOldInertiaWizard(QWidget* parent);
// The new-drive wizard: settings (199) first, parameter check (198), identification (200).
void RunNewInertiaWizard(QWidget* parent);
CInertiaWizard* CreateOldInertiaWizard(QWidget* parent);
CInertiaWizard* CreateNewInertiaWizard(QWidget* parent);
