/*
 * Binds each row of a parameter list to a record through its key column and edits the value column
 * in place. A double-click runs BeginEdit, which ends any open editor, records the hit cell and
 * its old text, finds the row's record and opens the number edit or the option combo over the
 * cell. The editors report their end through queued signals. OnListEditEnd and OnListComboEnd
 * recheck that the row still shows the same record, then validate or match the value, write the
 * cell and pass the record to ApplyEditedRecord. Presses, releases and keys compare a row's check
 * state before and after the base handling to raise CheckBoxClicked.
 */
#include "controls/MyListCtrl.h"

#include "shell/core/ControlId.h"
#include "controls/ListInPlaceCombo.h"
#include "controls/ListInPlaceEdit.h"
#include "controls/ValueCheck.h"
#include "shell/core/VelmoraApp.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

namespace {

// Paints a row in the owner's colours when its custom-draw hook asks for it.
class RowColourDelegate : public QStyledItemDelegate {
public:
    // Parented to the list, so Qt deletes it with the list; m_list is read on every paint.
    explicit RowColourDelegate(CMyListCtrl* list)
        : QStyledItemDelegate(list)
        , m_list(list)
    {
    }

protected:
    // Runs for each cell as it is drawn, so the hook is asked once per cell of a row; a hook
    // returning false leaves the style's own colours.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const CMyListCtrl::CustomDrawFn& draw = m_list->CustomDraw();
        QColor text, background;
        if (draw && draw(index.row(), text, background)) {
            option->palette.setColor(QPalette::Text, text);
            option->backgroundBrush = background;
        }
    }

private:
    CMyListCtrl* m_list;
};

}  // namespace

CMyListCtrl::CMyListCtrl(QWidget* parent)
    : CListCells(true, parent)
    , m_arrListParams(theApp.m_SysParam.m_arrParams)
{
    setShowGrid(true);
    // The delegate reads CustomDraw() through its list pointer, so later SetCustomDraw calls take
    // effect without a new delegate.
    setItemDelegate(new RowColourDelegate(this));
}

CMyListCtrl::~CMyListCtrl() = default;  // the editors are children of the viewport

// --- records ----------------------------------------------------------------

void CMyListCtrl::SetParameters(const QList<CParamRecord>& params)
{
    m_arrListParams = params;
}

int CMyListCtrl::UpdateListParams(CParamRecord record)
{
    // Codes compare by exact string equality; the break leaves any later record with the same code
    // unchanged.
    for (CParamRecord& r : m_arrListParams) {
        if (r.m_strNum == record.m_strNum) {
            r = record;
            break;
        }
    }
    return 1;
}

int CMyListCtrl::UpdateParameterTable(CParamRecord record)
{
    // Writes through a reference into the app object's table, not into a copy.
    for (CParamRecord& r : theApp.m_SysParam.m_arrParams) {
        if (r.m_strNum == record.m_strNum) {
            r = record;
            break;
        }
    }
    return 1;
}

int CMyListCtrl::AddSelectedParameter(CParamRecord record)
{
    // A reference, so the append below lands in the shared selection itself.
    QList<CParamRecord>& selected = theApp.m_SysParam.m_arrSelParams;
    for (CParamRecord& r : selected) {
        if (r.m_strNum == record.m_strNum) {
            r = record;
            return 1;
        }
    }
    selected.append(record);
    return 1;
}

int CMyListCtrl::RemoveSelectedParameter(CParamRecord record)
{
    QList<CParamRecord>& selected = theApp.m_SysParam.m_arrSelParams;
    // An index loop because removeAt needs the position; stopping at the first match leaves any
    // duplicate code in place.
    for (qsizetype i = 0; i < selected.size(); ++i) {
        if (selected.at(i).m_strNum == record.m_strNum) {
            selected.removeAt(i);
            break;
        }
    }
    return 1;
}

// --- rows and cells -----------------------------------------------------------

int CMyListCtrl::InsertItem(int row, const QString& text)
{
    // Example: with 5 rows, row 9 becomes 5 (an append) and row -3 becomes 0.
    row = qBound(0, row, rowCount());
    insertRow(row);
    // Without columns there is no cell to hold the text; CellItem makes the cell with column 0's
    // alignment and check box.
    if (columnCount() > 0)
        CellItem(row, 0)->setText(text);
    return row;
}

bool CMyListCtrl::DeleteItem(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    removeRow(row);
    return true;
}

void CMyListCtrl::DeleteAllItems()
{
    // Removes every row and its items; the columns and m_arrListParams stay.
    setRowCount(0);
}

void CMyListCtrl::SetCustomDraw(CustomDrawFn fn)
{
    m_pfnCustomDraw = std::move(fn);
    // The delegate asks the hook only while painting, so the repaint makes the new hook show at
    // once.
    viewport()->update();
}

// --- mouse and keys --------------------------------------------------------------

bool CMyListCtrl::FindRowRecord(int row, CParamRecord& record) const
{
    // With the default m_nEditColumn of 3 the key is column 1; an edit column below 2 leaves no
    // key, so no row is bound.
    const int keyColumn = m_nEditColumn - 2;
    if (row < 0 || row >= rowCount() || keyColumn < 0 || keyColumn >= columnCount())
        return false;
    const QString key = GetItemText(row, keyColumn);
    bool found = false;
    for (const CParamRecord& r : m_arrListParams) {
        if (r.m_strNum == key) {
            record = r;  // codes are unique; the last equal one would win
            found = true;
        }
    }
    return found;
}

void CMyListCtrl::mousePressEvent(QMouseEvent* event)
{
    // indexAt gives an invalid index below the last row or past the last column.
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool captures = event->button() == Qt::LeftButton || event->button() == Qt::RightButton;
    if (captures && !index.isValid()) {
        event->accept();  // a press below the rows changes nothing, not even the selection
        return;
    }
    if (captures) {
        CParamRecord& slot = event->button() == Qt::LeftButton ? m_recClicked : m_recRightClicked;
        // FindRowRecord writes only on a match, so a row without a record leaves the slot's
        // previous record.
        FindRowRecord(index.row(), slot);
    }
    // Sampled before the base handler, which may toggle the box on this press; the release
    // compares against it.
    m_nPressCheckRow = index.row();
    m_bPressCheckState = GetCheck(index.row());
    QTableWidget::mousePressEvent(event);
    if (event->button() == Qt::RightButton)
        emit RightClicked(index.row(), index.column(), event->globalPosition().toPoint());
}

void CMyListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // Read and cleared before the base release, so a release without a matching press never emits.
    const int row = m_nPressCheckRow;
    const bool before = m_bPressCheckState;
    m_nPressCheckRow = -1;
    QTableWidget::mouseReleaseEvent(event);
    // The pressed row is compared, not the row under the release point.
    if (row >= 0 && row < rowCount() && GetCheck(row) != before)
        emit CheckBoxClicked(row, !before);
}

void CMyListCtrl::keyPressEvent(QKeyEvent* event)
{
    // Space toggles the current row's box; the owner hears of it as of a click.
    const int row = currentRow();
    // Sampled before the base handler, which toggles the current row's box on Space.
    const bool before = GetCheck(row);
    QTableWidget::keyPressEvent(event);
    if (row >= 0 && row < rowCount() && GetCheck(row) != before) {
        // Refreshed here because no mouse press filled m_recClicked for this row.
        FindRowRecord(row, m_recClicked);
        emit CheckBoxClicked(row, !before);
    }
}

void CMyListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double-click on no row is swallowed; on a row the base handler still runs after any editor
    // has opened.
    if (!BeginEdit(event->position().toPoint())) {
        event->accept();
        return;
    }
    QTableWidget::mouseDoubleClickEvent(event);
}

// --- in-place editing --------------------------------------------------------------

bool CMyListCtrl::BeginEdit(const QPoint& viewportPos)
{
    // Must come first: ending an open editor reads m_nEditRow, m_recEdit and m_strOldText, which
    // the lines below overwrite.
    FinishOpenEdit();
    // On a miss HitCell writes -1 into both fields, which makes EditRowStillBound false for any
    // late end.
    if (!HitCell(viewportPos, m_nEditRow, m_nEditSubItem))
        return false;
    m_strOldText = GetItemText(m_nEditRow, m_nEditSubItem);
    // Viewport coordinates, the frame in which the editors, children of the viewport, are placed.
    m_rcEditCell = visualRect(model()->index(m_nEditRow, m_nEditSubItem));

    // A row without a record opens no editor: an edit would land in another
    // parameter's record.
    if (!FindRowRecord(m_nEditRow, m_recEdit) || m_nEditSubItem != m_nEditColumn)
        return true;
    // Other m_nInput values open no editor but still count as a hit.
    if (m_recEdit.m_nInput == 0)
        OpenNumberEdit();
    else if (m_recEdit.m_nInput == 1)
        OpenOptionEdit();
    return true;
}

void CMyListCtrl::OpenNumberEdit()
{
    if (!m_editInPlace) {
        m_editInPlace = new CListInPlaceEdit(viewport());
        SetDlgCtrlID(m_editInPlace, kEditId);
        m_editInPlace->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        connect(m_editInPlace, &CListInPlaceEdit::ListEditEnd, this, &CMyListCtrl::OnListEditEnd);
    }
    m_editInPlace->setGeometry(m_rcEditCell);
    m_editInPlace->show();
    m_editInPlace->setText(m_strOldText);
    m_editInPlace->selectAll();
    m_editInPlace->setFocus(Qt::OtherFocusReason);
}

void CMyListCtrl::OpenOptionEdit()
{
    if (!m_comboInPlace) {
        m_comboInPlace = new CListInPlaceCombo(viewport());
        SetDlgCtrlID(m_comboInPlace, kComboId);
        connect(m_comboInPlace, &CListInPlaceCombo::ListComboEnd, this, &CMyListCtrl::OnListComboEnd);
    }
    m_comboInPlace->clear();
    // -1 leaves the combo blank when the cell text matches no option.
    int current = -1;
    for (const CParamOption& option : m_recEdit.m_arrOptions) {
        m_comboInPlace->addItem(option.m_strText);
        if (option.m_strText == m_strOldText)
            current = m_comboInPlace->count() - 1;
    }
    m_comboInPlace->setCurrentIndex(current);
    // A combo needs more height than a row; centre it on the cell.
    const int height = qMax(m_rcEditCell.height(), m_comboInPlace->sizeHint().height());
    // Example: a 20-pixel cell at y 100 has centre 109; with a 26-pixel hint the combo is 26 high
    // at y 109 - 13 = 96.
    m_comboInPlace->setGeometry(m_rcEditCell.left(), m_rcEditCell.center().y() - height / 2, m_rcEditCell.width(),
                                height);
    m_comboInPlace->show();
    m_comboInPlace->setFocus(Qt::OtherFocusReason);
    // Queued, so the popup opens once control returns to the event loop, after the double-click's
    // own handling.
    QMetaObject::invokeMethod(m_comboInPlace, &QComboBox::showPopup, Qt::QueuedConnection);
}

void CMyListCtrl::ParkEditor(QWidget* editor)
{
    // Checked before hiding, since hiding a focused widget moves the focus elsewhere.
    const bool hadFocus = editor->hasFocus();
    editor->hide();
    editor->setGeometry(0, 0, 0, 0);
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
}

void CMyListCtrl::FinishOpenEdit()
{
    // A visible editor is ended with the still-current state, so its value goes to the cell it was
    // opened for.
    if (m_editInPlace && !m_editInPlace->isHidden())
        OnListEditEnd();
    // False: a combo ended this way never applies its choice.
    if (m_comboInPlace && !m_comboInPlace->isHidden())
        OnListComboEnd(false);
}

bool CMyListCtrl::EditRowStillBound() const
{
    CParamRecord bound;
    // Compares codes, so a refilled list whose row now shows another record, or a column of -1
    // after a missed hit, refuses the edit.
    return m_nEditSubItem >= 0 && m_nEditSubItem < columnCount() && FindRowRecord(m_nEditRow, bound)
           && bound.m_strNum == m_recEdit.m_strNum;
}

void CMyListCtrl::ApplyEditedRecord()
{
    // The list copy changes even when the tables do not, so FindRowRecord returns the new value
    // next time.
    UpdateListParams(m_recEdit);
    if (!m_bEditsReachTables)
        return;
    UpdateParameterTable(m_recEdit);
    AddSelectedParameter(m_recEdit);
}

void CMyListCtrl::OnListEditEnd()
{
    // The end after an Enter comes again from the loss of focus; a message box
    // shown below may deliver that second end while this one still runs.
    if (!m_editInPlace || m_editInPlace->isHidden() || m_bEditEnding)
        return;
    // Restores false on every return below, the early ones included.
    const QScopedValueRollback<bool> guard(m_bEditEnding, true);
    const QString text = m_editInPlace->text();

    if (!EditRowStillBound()) {  // the owner refilled the rows meanwhile
        ParkEditor(m_editInPlace);
        return;
    }
    // m_nMin and m_nMax bound the value; a fault restores the old text and applies nothing.
    const valuecheck::TextFault fault = valuecheck::CheckListText(text, m_recEdit.m_nMin, m_recEdit.m_nMax);
    if (fault != valuecheck::TextFault::None) {
        valuecheck::ReportTextFault(fault, m_recEdit.m_nMin, m_recEdit.m_nMax, {"", ""}, this);
        SetItemText(m_nEditRow, m_nEditSubItem, m_strOldText);
        ParkEditor(m_editInPlace);
        return;
    }

    int value = 0;
    valuecheck::TextValue(text, &value);
    // The cell shows the number that was taken, so "+12" reads back as 12.
    const QString shown = QString::number(value);
    // Either form equal to the old text means no change: no record write and no tick.
    if (text == m_strOldText || shown == m_strOldText) {
        ParkEditor(m_editInPlace);
        viewport()->update();
        return;
    }
    SetItemText(m_nEditRow, m_nEditSubItem, shown);
    ParkEditor(m_editInPlace);
    // m_recEdit carries the new value into each copy that ApplyEditedRecord writes.
    m_recEdit.m_nCurValue = value;
    ApplyEditedRecord();
    // Ticked in code, so no CheckBoxClicked is emitted for it.
    SetCheck(m_nEditRow, true);
    viewport()->update();
}

void CMyListCtrl::OnListComboEnd(bool selectionChanged)
{
    if (!m_comboInPlace)
        return;
    // A queued end can arrive after the combo was parked or the rows refilled; then nothing is
    // applied.
    if (selectionChanged && !m_comboInPlace->isHidden() && EditRowStillBound()) {
        const QString text = m_comboInPlace->currentText();
        if (text != m_strOldText) {
            // The value comes from the first option with this text; options sharing a text share
            // that value.
            for (const CParamOption& option : m_recEdit.m_arrOptions) {
                if (option.m_strText != text)
                    continue;
                m_recEdit.m_nCurValue = option.m_nValue;
                ApplyEditedRecord();
                SetItemText(m_nEditRow, m_nEditSubItem, text);
                SetCheck(m_nEditRow, true);
                break;
            }
        }
    }
    // Reached on every end past the null check, applied or not, so the combo is hidden afterwards.
    ParkEditor(m_comboInPlace);
    viewport()->update();
}
