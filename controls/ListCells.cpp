/*
 * Sets up a QTableWidget as a read-only report list that selects whole rows, and creates its cell
 * items only when they are needed. CellItem and SetItemText make missing items through NewCell,
 * which copies the column header's alignment and, in column 0 while check boxes are on, adds an
 * unchecked box. m_bCheckBoxes gates checking, and SetCheckBoxes applies it again to the rows
 * already there.
 */
#include "controls/ListCells.h"

#include <QHeaderView>

void SetupReportView(QTableWidget* list)
{
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setWordWrap(false);
    list->verticalHeader()->hide();
}

CListCells::CListCells(bool checkBoxes, QWidget* parent)
    : QTableWidget(parent)
    , m_bCheckBoxes(checkBoxes)
{
    SetupReportView(this);
}

int CListCells::InsertColumn(int column, const QString& heading, Qt::Alignment align, int width)
{
    // A column out of range is clamped, so -3 inserts at 0 and anything past the end appends;
    // callers use the returned index.
    column = qBound(0, column, columnCount());
    insertColumn(column);
    auto* header = new QTableWidgetItem(heading);
    header->setTextAlignment(align | Qt::AlignVCenter);
    setHorizontalHeaderItem(column, header);
    // A negative width keeps the view's default width.
    if (width >= 0)
        setColumnWidth(column, width);
    return column;
}

bool CListCells::SetItemText(int row, int column, const QString& text)
{
    // Reading a missing cell gives an empty string, but writing outside the table fails and
    // creates nothing.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return false;
    if (QTableWidgetItem* existing = item(row, column))
        existing->setText(text);
    else  // with its text before it joins the table: one change for the view, not two
        setItem(row, column, NewCell(column, &text));
    return true;
}

QString CListCells::GetItemText(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

bool CListCells::SetCheck(int row, bool checked)
{
    if (!m_bCheckBoxes)
        return false;
    // For any row in range, CellItem creates a missing first cell, and NewCell has already made it
    // checkable.
    QTableWidgetItem* cell = CellItem(row, 0);
    if (!cell)
        return false;
    cell->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return true;
}

bool CListCells::GetCheck(int row) const
{
    // Reading never creates a cell, and a missing cell reads as unchecked.
    const QTableWidgetItem* cell = item(row, 0);
    return m_bCheckBoxes && cell && cell->checkState() == Qt::Checked;
}

void CListCells::SetCheckBoxes(bool on)
{
    m_bCheckBoxes = on;
    for (int row = 0; row < rowCount(); ++row) {
        // CellItem gives every row an item in column 0, even when the boxes are being turned off.
        QTableWidgetItem* cell = CellItem(row, 0);
        if (!cell)
            continue;
        if (on) {
            cell->setFlags(cell->flags() | Qt::ItemIsUserCheckable);
            // Turning the boxes on resets every row to unchecked, including rows that were checked
            // before.
            cell->setCheckState(Qt::Unchecked);
        } else {
            cell->setFlags(cell->flags() & ~Qt::ItemIsUserCheckable);
            // Removing the check-state data hides the box, because dropping the flag alone would
            // leave it drawn.
            cell->setData(Qt::CheckStateRole, QVariant());
        }
    }
}

bool CListCells::HitCell(const QPoint& viewportPos, int& row, int& column) const
{
    const QModelIndex index = indexAt(viewportPos);
    if (!index.isValid()) {
        // Both outputs are set even on a miss, so a caller can test row < 0.
        row = column = -1;
        return false;
    }
    row = index.row();
    column = index.column();
    return true;
}

QTableWidgetItem* CListCells::CellItem(int row, int column)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    if (QTableWidgetItem* existing = item(row, column))
        return existing;
    QTableWidgetItem* cell = NewCell(column, nullptr);
    setItem(row, column, cell);
    return cell;
}

QTableWidgetItem* CListCells::NewCell(int column, const QString* text) const
{
    auto* cell = text ? new QTableWidgetItem(*text) : new QTableWidgetItem;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A column with no header item keeps the item's default alignment.
    if (const QTableWidgetItem* header = horizontalHeaderItem(column))
        cell->setTextAlignment(Qt::Alignment(header->textAlignment()));
    if (column == 0 && m_bCheckBoxes) {
        flags |= Qt::ItemIsUserCheckable;
        cell->setCheckState(Qt::Unchecked);
    }
    cell->setFlags(flags);
    return cell;
}
