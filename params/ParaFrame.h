#pragma once
#include "params/ParaViewDialogs.h"

#include <QMainWindow>

class CParaView;
class QAction;
class QToolBar;

// The parameter editor's child frame: the toolbar "Param Bar" (docked at the
// top or the bottom) over the editor view CParaView. The main frame puts it
// into an MDI subwindow, keeps its pointer while it lives, enables its drive
// buttons from the status poll and re-labels it on a language switch.
//
// The toolbar's commands also answer Ctrl+1 to Ctrl+8 while the focus is in
// the editor; read (Ctrl+3) and write (Ctrl+4) only while a drive is
// connected.
class CParaFrame : public QMainWindow {
    Q_OBJECT
public:
    // The toolbar's commands, left to right, with their icon resources,
    // tooltip keys and accelerators.
    struct ToolButton {
        int id;        // 0: separator
        int iconId;
        int tipKey;    // IDS_ParaFrame_<tipKey>
        const char* shortcut;
    };
    static constexpr ToolButton kToolButtons[] = {
        {2014, 167, 1, "Ctrl+1"}, {2015, 168, 2, "Ctrl+2"}, {0, 0, 0, nullptr},
        {2011, 171, 3, "Ctrl+3"}, {2010, 170, 4, "Ctrl+4"}, {0, 0, 0, nullptr},
        {2016, 172, 5, "Ctrl+5"}, {2017, 173, 6, "Ctrl+6"}, {0, 0, 0, nullptr},
        {2019, 169, 7, "Ctrl+7"}, {2013, 174, 8, "Ctrl+8"},
    };

    // A frame with its toolbar and view; dialogs: how the view runs its
    // dialogs (the program's by default).
    explicit CParaFrame(QWidget* parent = nullptr, CParaViewDialogs dialogs = CParaViewDialogs::Defaults());
    // Tells the main frame that the editor is gone (ParaEditClosed).
    ~CParaFrame() override;

    // The editor frame as the main frame opens it (ready to go into an MDI
    // subwindow). Never nullptr.
    static CParaFrame* Create(QWidget* parent = nullptr);

    CParaView* GetActiveView() const { return m_pView; }
    // The toolbar's action of a command, or nullptr.
    QAction* CommandAction(int id) const;

    // Sets the eight toolbar tooltips in the current language.
    void SetToolTipTexts();
    // The view's part of a language switch: control texts of form 101, the
    // list's column titles, a repaint. (The caller sets the title, then calls
    // SetToolTipTexts.)
    void RelabelView();
    // After the main frame reloaded the tables (database switch or restore):
    // the list takes m_arrParams and the group tree is rebuilt.
    void RefreshTables();
    // The status poll: the five drive buttons (and with them read and write)
    // enabled exactly while a drive is connected.
    void EnableDriveButtons(bool connected);
    // The frame's title, also on its MDI subwindow.
    void SetFrameTitle(const QString& title);
    // The drive reported another state of its emergency stop
    // (CSysRuntimeState::m_nEStopReported): the row of H0D05 shows it.
    void ShowReportedEmergencyStop();

    QToolBar* m_wndToolBar = nullptr;

signals:
    // The editor frame is being destroyed; the main frame forgets it.
    void ParaEditClosed();
    // Before a code is added the user asked for a copy of the database under
    // a new name: the main frame's new-database command. Connect it directly;
    // the editor goes on when it returns.
    void NewDatabaseRequested();
    // The user wrote H0D05 = 0 on its own (CParaView::EmergencyStopReleaseRequested):
    // the main frame's release of the emergency stop.
    void EmergencyStopReleaseRequested();

private:
    void CreateToolBar();

    CParaView* m_pView = nullptr;
};
