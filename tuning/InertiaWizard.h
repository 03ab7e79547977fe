#pragma once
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
class CWizardPage : public QWidget {
    Q_OBJECT
public:
    explicit CWizardPage(int dialogId, QWidget* parent = nullptr);
    int DialogId() const { return m_nDialogId; }

    // The page has been shown: its opening (reads, timers).
    virtual void OnEnter() {}
    // Enter: the page's Next or Finish, as its default button.
    virtual void DefaultAction() = 0;
    // Esc or the close box: the page's Close or Exit.
    virtual void CancelAction() = 0;

signals:
    void Finished(PageExit exit);

private:
    int m_nDialogId;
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
