#pragma once
#include <QMainWindow>

class CNewScopeView;
class QAction;
class QToolBar;

// The new oscilloscope's child frame: the toolbar "Scope Bar" over the form
// CNewScopeView. The main frame opens one as an MDI child, forgets it when it
// reports its end, and re-labels it on a language switch.
class CNewScopeFrame : public QMainWindow {
    Q_OBJECT
public:
    // The toolbar's commands, left to right, with their icon resources and
    // tooltip keys (IDS_NewScopeFrame_<n>); 0 is a separator.
    struct ToolButton {
        int id;
        int iconId;
        int tipKey;
    };
    static constexpr ToolButton kToolButtons[] = {
        {2000, 406, 1},  {2001, 407, 2},  {0, 0, 0},       {2002, 408, 3},  {2008, 409, 4},  {0, 0, 0},
        {2003, 410, 5},  {2004, 411, 6},  {2005, 412, 7},  {2006, 413, 8},  {0, 0, 0},       {2040, 186, 9},
        {2007, 415, 10}, {1239, 414, 11}, {1240, 416, 12},
    };

    explicit CNewScopeFrame(QWidget* parent = nullptr);
    // Tells the main frame that the oscilloscope is gone (NewScopeClosed).
    ~CNewScopeFrame() override;

    CNewScopeView* GetActiveView() const { return m_pView; }
    // The toolbar's action of a command, or nullptr.
    QAction* CommandAction(int id) const;
    // Sets the twelve toolbar tooltips in the current language.
    void SetToolTipTexts();
    // The view's part of a language switch (before the caller sets the title).
    void RelabelView();
    // Enables and checks the toolbar buttons as the view's state says.
    void UpdateCommandUI();

    QToolBar* m_wndToolBar = nullptr;

signals:
    void NewScopeClosed();

protected:
    // The view makes its closing requests first; the window closes when they are done.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateToolBar();

    CNewScopeView* m_pView = nullptr;
};
