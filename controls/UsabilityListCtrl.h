#pragma once
#include "controls/EditUsability.h"
#include "controls/ListCells.h"

#include <QList>
#include <QString>

class CEditUsability;

// A four-column list of drive register rows (0 name, 1 value, 2 range,
// 3 unit). Each row owns a hidden CEditUsability that opens on a double-click
// of its value and writes the register when Enter is pressed; a written value
// goes into the cell and ticks the row. The owner creates the four columns and
// may give the list check boxes (off after construction). Rows are only appended.
class CUsabilityListCtrl : public CListCells {
    Q_OBJECT
public:
    // Row i's editor has the control id kFirstEditorId + i.
    static constexpr int kFirstEditorId = 2078;

    explicit CUsabilityListCtrl(QWidget* parent = nullptr);
    ~CUsabilityListCtrl() override;

    // Appends a row: name, value ("%d"), range ("%d ～ %d") and unit, with its
    // hidden editor holding value. width 1 is one 16-bit register, any other a
    // 32-bit pair.
    void AddRow(const QString& name, int value, int address, int lower, int upper, const QString& unit, int width);
    // Reads every row in order into its value cell. False at the first failure
    // (that row and the later ones keep their texts).
    bool ReadAll();
    // Writes every row's value in order. False at the first failure (the later
    // rows are not written).
    bool WriteAll();

    // What a worker needs to read or write the rows itself: each row's
    // register, whether it is a 32-bit pair, and the value its editor holds.
    struct RegisterRow {
        int address = 0;
        bool pair = false;
        int value = 0;
        bool known = true;  // the row holds a value (false: SetRowUnread, nothing typed since)
    };
    QList<RegisterRow> RegisterRows() const;
    // A value read from the drive for row: its editor and its cell, as ReadAll shows it.
    void SetRowValue(int row, int value);
    // A row whose read failed: its cell shows "--" and its editor holds no
    // value until one is typed, so no value the drive did not give shows.
    void SetRowUnread(int row);
    // Where the rows' Enter writes run (CEditUsability::SetWriteRunner), for
    // the rows there are and those added later.
    void SetWriteRunner(CEditUsability::WriteRunner runner);
    // Whether a double-click may open an editor; an open editor stays open.
    void EnableEditing(bool editable) { m_bEditable = editable; }
    bool IsEditingEnabled() const { return m_bEditable; }
    // Places row's editor on its value cell, hidden, or shows it there with the
    // cell's text selected and the focus. Nothing for a row that does not exist.
    void ShowRowEditor(int row, bool show);
    // Begins an edit at a viewport point, as a double-click there does. Returns
    // false when editing is off or no row was hit.
    bool BeginEdit(const QPoint& viewportPos);
    // The end of row's edit (its editor's UsabilityEditDone): the cell takes the
    // editor's text; the row is ticked only when the value was written.
    void OnUsabilityEditDone(int row, bool written);

    CEditUsability* Editor(int row) const;

    int m_nEditRow = -1;      // row of the last double-click; -1 when it hit no row
    int m_nEditSubItem = -1;  // column of the last double-click; -1 when it hit no row
    QList<CEditUsability*> m_arrEditors;  // one per row, in row order; the list owns them
    QString m_strEditText;    // text of the double-clicked value cell
    bool m_bEditable = true;
    CEditUsability::WriteRunner m_writeRunner;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
