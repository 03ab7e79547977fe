#pragma once
#include "controls/ListCells.h"
#include "shell/core/ParamRecord.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <functional>

class CListInPlaceCombo;
class CListInPlaceEdit;

// The parameter list: a report list (grid lines, check boxes in column 0,
// full-row selection) whose owner creates the columns and rows, with in-place
// editing of one value column. A double-click on a value cell opens a number
// edit, or a drop-down of the option texts for a record with m_nInput 1; an
// accepted value goes into the cell, the list's own record, the record with
// the same code in m_arrParams and m_arrSelParams (replaced or appended;
// unless m_bEditsReachTables is cleared), and the row is ticked. The list never talks to the drive.
//
// Rows are bound to records by the key column (m_nEditColumn - 2): its text is
// the m_strNum of a record of m_arrListParams. Codes compare exactly.
class CMyListCtrl : public CListCells {
    Q_OBJECT
public:
    // Copies every record of m_arrParams, in order, into m_arrListParams.
    explicit CMyListCtrl(QWidget* parent = nullptr);
    ~CMyListCtrl() override;

    // --- records --------------------------------------------------------------
    // Replaces the list's own copy by a copy of params. Rows are not touched.
    void SetParameters(const QList<CParamRecord>& params);
    // Replaces the first record of m_arrListParams with the argument's code;
    // nothing when none has it. Returns 1.
    int UpdateListParams(CParamRecord record);
    // The same on m_arrParams of the system object. Returns 1.
    static int UpdateParameterTable(CParamRecord record);
    // In m_arrSelParams: replaces the first record with the argument's code, or
    // appends the record when none has it. Returns 1.
    static int AddSelectedParameter(CParamRecord record);
    // Removes the first record of m_arrSelParams with the argument's code;
    // nothing when none has it. Returns 1.
    static int RemoveSelectedParameter(CParamRecord record);

    // --- rows and cells, as the owners fill and read them -----------------------
    // (columns, texts and check boxes come with CListCells; check boxes are on
    // after construction)
    // Inserts a row at `row` (clamped to the row count) whose cells are empty but
    // column 0, which gets text. Returns the row.
    int InsertItem(int row, const QString& text);
    bool DeleteItem(int row);
    void DeleteAllItems();
    using CListCells::HasCheckBoxes;

    // --- in-place editing --------------------------------------------------------
    // Begins an edit at a viewport point, as a double-click there does. Returns
    // false when no row was hit.
    bool BeginEdit(const QPoint& viewportPos);
    // Ends a number edit (the editor's ListEditEnd): checks the text and
    // applies or refuses it. Nothing when no number edit is open.
    void OnListEditEnd();
    // Ends an option edit (the editor's ListComboEnd).
    void OnListComboEnd(bool selectionChanged);
    CListInPlaceEdit* InPlaceEdit() const { return m_editInPlace; }
    CListInPlaceCombo* InPlaceCombo() const { return m_comboInPlace; }

    // Owner drawing: asked for every cell of a row as it is painted; returning
    // true draws the row in the given text and background colours.
    using CustomDrawFn = std::function<bool(int row, QColor& text, QColor& background)>;
    void SetCustomDraw(CustomDrawFn fn);
    const CustomDrawFn& CustomDraw() const { return m_pfnCustomDraw; }

    // The control ids of the two editors.
    static constexpr int kEditId = 2000;
    static constexpr int kComboId = 2001;

    int m_nEditColumn = 3;     // value column edited in place; the key column is two to its left
    // False: an accepted value changes only the list's own record, for lists
    // whose keys are not the parameter table's codes (the motor-parameter
    // rows are keyed by their own tags and stay out of the editor's selection).
    bool m_bEditsReachTables = true;
    int m_nEditRow = 0;        // row of the last double-click; -1 when it hit no row
    int m_nEditSubItem = 0;    // column of the last double-click; -1 when it hit no row
    CListInPlaceEdit* m_editInPlace = nullptr;    // id 2000, made on first use
    CListInPlaceCombo* m_comboInPlace = nullptr;  // id 2001, made on first use
    QList<CParamRecord> m_arrListParams;  // the list's own copy of the records
    CParamRecord m_recEdit;               // record of the cell being edited
    CParamRecord m_recClicked;            // record of the row last pressed with the left button
    CParamRecord m_recRightClicked;       // record of the row last pressed with the right button
    QRect m_rcEditCell;                   // viewport bounds of the double-clicked cell
    QString m_strOldText;                 // the cell's text before the edit

signals:
    // The user's click toggled a row's check box; checked is the new state.
    // m_recClicked already holds the row's record.
    void CheckBoxClicked(int row, bool checked);
    // A right-button press on a row, after m_recRightClicked took its record.
    void RightClicked(int row, int column, const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The record of a row by its key text; false when the row has no record.
    bool FindRowRecord(int row, CParamRecord& record) const;
    void OpenNumberEdit();
    void OpenOptionEdit();
    // Hides an editor on an empty rectangle, as between edits; a focused editor
    // hands the focus back to the list.
    void ParkEditor(QWidget* editor);
    // Ends an open editor at once, before the state describes another cell.
    void FinishOpenEdit();
    // True while the row of the last double-click still shows the edited record.
    bool EditRowStillBound() const;
    // Applies an accepted value to the record copies and ticks the row.
    void ApplyEditedRecord();

    CustomDrawFn m_pfnCustomDraw;
    int m_nPressCheckRow = -1;      // row whose check state a press may toggle
    bool m_bPressCheckState = false;
    bool m_bEditEnding = false;     // a number edit is being ended
};
