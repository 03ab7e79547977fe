#pragma once
#include <QMainWindow>

class CWaveView;
class QAction;
class QToolBar;

// The old oscilloscope's child frame: the toolbar "Scope Bar" over the form
// CWaveView. The main frame opens one as an MDI child (F2), forgets it when it
// is destroyed, and re-labels it on a language switch.
class CWaveFrame : public QMainWindow {
    Q_OBJECT
public:
    // The toolbar's commands, left to right, with their icon resources and
    // tooltip keys (IDS_WaveFrame_<n>); 0 is a separator.
    struct ToolButton {
        int id;
        int iconId;
        int tipKey;
    };
    static constexpr ToolButton kToolButtons[] = {
        {2000, 406, 1}, {2001, 407, 2}, {0, 0, 0},      {2002, 408, 3}, {2008, 409, 4},  {0, 0, 0},
        {2003, 410, 5}, {2004, 411, 6}, {2005, 412, 7}, {2006, 413, 8}, {0, 0, 0},       {2007, 415, 9},
        {1034, 414, 10}, {1032, 416, 11},
    };

    explicit CWaveFrame(QWidget* parent = nullptr);
    // Tells the main frame that the oscilloscope is gone (WaveClosed).
    ~CWaveFrame() override;

    CWaveView* GetActiveView() const { return m_pView; }
    // The toolbar's action of a command, or nullptr.
    QAction* CommandAction(int id) const;
    // Sets the eleven toolbar tooltips in the current language.
    void SetToolTipTexts();
    // The view's part of a language switch (before the caller sets the title).
    void RelabelView();
    // Enables and checks the toolbar buttons as the view's state says.
    void UpdateCommandUI();
    // The frame's title, and its MDI window's.
    void SetTitle(const QString& title);

    QToolBar* m_wndToolBar = nullptr;

signals:
    void WaveClosed();

protected:
    // The view ends its capture first; the window closes when it has.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateToolBar();

    CWaveView* m_pView = nullptr;
};
