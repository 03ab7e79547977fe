#pragma once
#include "params/ParamEditorLink.h"
#include "params/ParaViewDialogs.h"
#include "params/RecordIndex.h"

#include <QFont>
#include <QHash>
#include <QString>
#include <QWidget>

#include <array>

namespace recipe {
struct SkippedLine;
}

class CMyListCtrl;
class CSplitterBar;
class CSysParam;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The parameter editor's form: the group tree on the left, the parameter list
// on the right, a splitter between them and five drive buttons under the
// list. It shows the in-memory tables of the system object (groups, customs,
// the list's own copy of the parameters and the selection) and never reads
// the database itself. The rules behind it live in ParaViewPages.h and
// ParaViewTransfer.h, the recipe format in RecipeFile.h and the table edits
// in TableEdits.h; this class shows and forwards.
//
// The tree knows its items by their data, not by their texts: the root
// (database name), one item per group (label "Hgg - name") and the custom
// group last.
//
// GUI thread only. While it exists it is the open editor of
// OpenParamEditorView().
class CParaView : public QWidget, public IParamEditorView {
    Q_OBJECT
public:
    enum {
        IDD = 101,
        IDC_SPLITTER = 2000,
        IDC_TREE = 2001,
        IDC_LIST = 2002,
        IDC_READ = 2003,
        IDC_WRITE = 2004,
        IDC_WRITE_NONMOTOR = 2005,
        IDC_WRITE_NONDRIVE = 2006,
        IDC_READ_NONMOTOR = 2007,
    };
    // Commands of the toolbar, the accelerators and the context menus.
    enum Command {
        ID_WRITE_PARAMS = 2010,
        ID_READ_PARAMS = 2011,
        ID_COMPARE_PARAMS = 2012,
        ID_CUSTOM_GROUP = 2013,
        ID_SELECT_PAGE = 2014,
        ID_DESELECT_PAGE = 2015,
        ID_OPEN_RECIPE = 2016,
        ID_SAVE_RECIPE = 2017,
        ID_CLEAR_RECIPE = 2018,
        ID_ADD_FUNCTION = 2019,
        ID_DELETE_PARAMETER = 2020,
        ID_MODIFY_FUNCTION = 2021,
        ID_DELETE_GROUP = 2022,
        ID_RENAME_GROUP = 2023,
    };
    // Kind of a tree item, kept in its data.
    enum ItemKind { kRootItem = 1, kGroupItem, kCustomItem };
    static constexpr int kKindRole = Qt::UserRole;
    static constexpr int kGroupRole = Qt::UserRole + 1;
    // The page code that FillParameterList takes for the custom group; no
    // group code can be it.
    static inline const QString kCustomPage = QStringLiteral("*");

    // Builds the controls and shows the first group. dialogs: how the editor
    // runs its dialogs (the program's by default).
    explicit CParaView(QWidget* parent = nullptr, CParaViewDialogs dialogs = CParaViewDialogs::Defaults());
    // Logs the user out: closing the editor ends a login.
    ~CParaView() override;

    // --- IParamEditorView ------------------------------------------------------------
    // The read dialog's end: values into the rows, list refilled, selection and
    // parameter table updated, view repainted.
    void AfterRead() override;
    void ShowCustomGroup() override;

    // --- tree and list (ParaView.cpp) --------------------------------------------------
    // Rebuilds the tree (no item selected) and shows the first group. Returns
    // 0 when the tree does not exist.
    int RefreshGroupTree();
    // Shows one group, or the custom group for kCustomPage (custom rows first,
    // then the rows of a group of that code). Returns 0, with the list empty,
    // when the list does not exist or holds no records.
    int FillParameterList(const QString& code);
    int FillAllParameters();
    // Refills the page of the selected tree item (every parameter for none or
    // the root). Returns 1.
    int RefreshList();
    // Ticks every row whose record is selected; never clears one. Returns 0
    // when the list has no rows.
    int CheckSelectedRows();
    void UpdateColumnTexts();
    // Selects the custom group and shows it. Returns 0.
    int OnShowCustomGroup();
    void OnCustomGroup();
    void OnSelectPage();
    void OnDeselectPage();
    void OnSelChangedTree();
    // A tick changed by the user: the row's record joins or leaves the selection.
    void OnClickList(int row, bool checked);
    // The context menus, built anew for each right click (the caller owns them).
    QMenu* BuildListMenu();
    QMenu* BuildTreeMenu();
    void OnRClickList(int row, int column, const QPoint& globalPos);
    void OnRClickTree(const QPoint& pos);
    // Lays the controls out in the view, creating those that do not exist yet.
    void CreateControls();
    void OnSplitterMoved(int delta);

    // Runs a command (or a drive button's action, by the button's id) as its
    // toolbar button, accelerator, menu item or button does: a command that
    // is disabled does nothing.
    void RunCommand(int id);
    // Every command that talks to the drive needs a connected drive.
    bool IsCommandEnabled(int id) const;
    // Enables the five drive buttons (the main frame's status poll).
    void EnableDriveButtons(bool enable);

    // --- drive commands (ParaViewDrive.cpp) ---------------------------------------------
    void OnReadButton() { OnReadParams(); }
    void OnWriteButton() { OnWriteParams(); }
    void OnReadParams();
    void OnWriteParams();
    void OnReadNonMotorParams();
    void OnWriteNonMotorParams();
    void OnWriteNonDriveParams();
    void OnCompareParams();
    // Successful read results into the list's records (a value outside the
    // limits is logged and not taken). Returns 1.
    int ApplyReadResults();
    // Successful read results into the selection, without a range test.
    // Returns 0 when there are no results or no selection.
    int ApplyReadResultsToSelection();
    // The same for the parameter table. Returns 0 when there are no results.
    int ApplyReadResultsToParams();
    // The emergency stop's row (H0D05) shows the state the drive last
    // reported (CSysRuntimeState::m_nEStopReported), in the list, the
    // selection and the parameter table; nothing while none was reported.
    void ShowReportedEmergencyStop();

    // --- recipes (ParaViewRecipe.cpp) ------------------------------------------------------
    void OnOpenRecipe();
    void OnSaveRecipe();
    void OnClearRecipe();
    int ApplyRecipeValues();
    // One box listing the recipe lines that gave no value, each also in the event log.
    void ReportSkippedLines(const QList<recipe::SkippedLine>& skipped);

    // --- table edits (ParaViewTables.cpp) ----------------------------------------------------
    void OnAddFunctionCode();
    void OnModifyFunctionCode();
    void OnDeleteParameter();
    void OnDeleteGroup();
    void OnRenameGroup();
    // The end of a label edit with the edited text. Returns true when the
    // tree is to show it; false keeps the label as it was.
    bool OnEndLabelEditTree(const QString& newText);

    // The codes of the ticked rows, in row order.
    QStringList TickedCodes() const;
    // The codes of all rows, in row order.
    QStringList RowCodes() const;
    QTreeWidgetItem* CustomItem() const;

    CParaViewDialogs m_dialogs;

    QPushButton* m_btnRead = nullptr;            // 2003
    QPushButton* m_btnWrite = nullptr;           // 2004
    QPushButton* m_btnReadNonMotor = nullptr;    // 2007
    QPushButton* m_btnWriteNonMotor = nullptr;   // 2005
    QPushButton* m_btnWriteNonDrive = nullptr;   // 2006
    QTreeWidget* m_treeGroups = nullptr;         // 2001
    CMyListCtrl* m_listParams = nullptr;         // 2002
    CSplitterBar* m_splitter = nullptr;          // 2000
    float m_fListTreeRatio = 2.5f;               // list width / tree width
    int m_bFunctionAddMode = 0;                  // 1: the function-code dialog adds, 0: modifies
    QString m_strEditGroupText;                  // label of the group being renamed
    QTreeWidgetItem* m_hRootItem = nullptr;

signals:
    // The user wants the current database copied under a new name before a
    // code is added (the main frame's new-database command; connect it
    // directly: the editor goes on when it returns).
    void NewDatabaseRequested();
    // The editor frame's title changes (a recipe was opened).
    void FrameTitleChanged(const QString& title);
    // The drive commands' enabling changed (follows the read button).
    void DriveCommandsEnabled(bool enable);
    // The user wrote H0D05 = 0 on its own: the emergency stop's own release
    // (it reads the drive's stop first and asks) is to run; the editor never
    // writes the release itself.
    void EmergencyStopReleaseRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitialUpdate();
    QPushButton* MakeButton(int id, const char* key);
    void InsertListColumns();
    // Shows records as the list's rows, the rows of selected records ticked,
    // and fits the columns to them.
    void ShowRecords(const QList<CParamRecord>& records);
    // Column widths: each column but the name as wide as its widest text
    // (title included), the name the rest of the list's width, and at least
    // its own widest text (the list then scrolls sideways). From the widths
    // ShowRecords measured; also when the list's width changes.
    void FitColumns();
    // Widens a column whose cell got a text wider than the column (an edit in place).
    void OnListCellChanged(int row, int column);
    // Draws a row in the changed colours.
    bool DrawChangedRow(int row, QColor& text, QColor& background) const;
    // The selected tree item when it is a group item, else nullptr.
    QTreeWidgetItem* SelectedGroupItem() const;
    // Login guard of the table edits: true when the user is logged in, if
    // need be after the login dialog.
    bool EnsureLogin();
    // Reloads the tables under the comm lock and refreshes list and tree;
    // then shows the page of a group (empty: every parameter).
    void ReloadAndShow(const QString& page);
    // The write of records after its checks: confirmation, then the write dialog.
    void ConfirmAndWrite(const QList<CParamRecord>& records);
    // Records without the command registers (paraview::IsCommand), those left
    // out named in the event log and, when tell, in a box.
    QList<CParamRecord> LeaveOutCommands(const QList<CParamRecord>& records, bool tell);
    // One command register on its own: asked first (No by default), then the
    // write dialog with it alone; H0D05 = 0 goes to the stop's own release.
    void WriteCommand(const CParamRecord& record);
    CSysParam& Sys() const;

    // Look-ups in the list's records for the pages and the drawing, and in the
    // selection for the ticks of a page; each follows every change of its
    // table by itself, so a page costs its rows, not the tables.
    mutable CRecordIndex m_listIndex;
    CRecordIndex m_selectionIndex;

    // The widest text of each column of the page shown (title included),
    // padding not counted.
    QList<int> m_arrTextWidths;
    bool m_bFilling = false;  // ShowRecords is writing the cells
    // The width of each character met so far in the list's font
    // (m_charWidthsFont): ASCII in an array (-1: not yet), the rest in a hash.
    std::array<int, 128> m_asciiWidths = [] {
        std::array<int, 128> widths;
        widths.fill(-1);
        return widths;
    }();
    QHash<char16_t, int> m_charWidths;
    QFont m_charWidthsFont;
};
