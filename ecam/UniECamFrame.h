#pragma once
#include <QMainWindow>

class CUniECamView;
class QAction;
class QToolBar;

// The universal cam designer's child frame: the toolbar "ECam Bar" (open and
// save a cam file; docked at the top or the bottom) over the view. The main
// frame puts it into an MDI subwindow, keeps its pointer while it lives and
// re-labels it on a language switch.
class CUniECamFrame : public QMainWindow {
    Q_OBJECT
public:
    enum { ID_OPEN_ECAM = 6000, ID_SAVE_ECAM = 6001 };

    explicit CUniECamFrame(QWidget* parent = nullptr);
    // Stops a running transfer and tells the main frame the designer is gone.
    ~CUniECamFrame() override;

    CUniECamView* GetActiveView() const { return m_pView; }
    QAction* CommandAction(int id) const;

    // The toolbar's two tooltips in the current language.
    void SetToolBarTips();
    // The language switch's part of the view (the caller sets the title, then SetToolBarTips).
    void RelabelView();

    QToolBar* m_wndToolBar = nullptr;

signals:
    void UniECamClosed();

protected:
    // Closing while the cam table is being written asks the user first; a
    // running transfer ends first and the window goes after it
    // (CUniECamView::RequestClose).
    void closeEvent(QCloseEvent* event) override;

private:
    CUniECamView* m_pView = nullptr;
};
