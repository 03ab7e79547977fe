#pragma once
#include <QString>
#include <QTableWidget>

// Gives a table the look of a report list: full-row selection, no editing by
// the view, one line a row, no row numbers.
void SetupReportView(QTableWidget* list);

// A report list (SetupReportView) whose owner creates the columns and fills the cells by row and column. A
// cell is made on first use with its column's alignment; with check boxes on,
// column 0 carries one per row.
class CListCells : public QTableWidget {
    Q_OBJECT
public:
    // Appends or inserts a column; returns its index. width < 0 keeps the default.
    int InsertColumn(int column, const QString& heading, Qt::Alignment align = Qt::AlignLeft, int width = -1);
    // False when the row or column does not exist.
    bool SetItemText(int row, int column, const QString& text);
    // Empty when the cell does not exist.
    QString GetItemText(int row, int column) const;
    int GetItemCount() const { return rowCount(); }
    // Ticks or clears a row's check box; false when the row does not exist or
    // the list has no check boxes.
    bool SetCheck(int row, bool checked = true);
    bool GetCheck(int row) const;
    // Check boxes in column 0, on the existing rows (cleared) and the later ones.
    void SetCheckBoxes(bool on);

protected:
    CListCells(bool checkBoxes, QWidget* parent);

    bool HasCheckBoxes() const { return m_bCheckBoxes; }
    // Sets row and column to the cell at a viewport point; both -1 and false
    // when the point hits no row.
    bool HitCell(const QPoint& viewportPos, int& row, int& column) const;
    // The cell, made when missing; nullptr when the row or column does not exist.
    QTableWidgetItem* CellItem(int row, int column);

private:
    // A cell for the column, not yet in the table: the column's alignment, a
    // check box in column 0 when they are on, and text when one is given.
    QTableWidgetItem* NewCell(int column, const QString* text) const;

    bool m_bCheckBoxes;
};
