#pragma once
#include "ecam/engine/CamCurve.h"

#include <QStyledItemDelegate>
#include <QTableWidget>
#include <vector>

// The grid of the universal cam's key points: one row per point (the row
// header numbers them from 1), columns master position, slave position,
// velocity and segment type. Cells that take an edit (campoints::IsEditable)
// open an editor on a click, a double click, Enter or a typed key: a right-aligned
// number edit (control 2550) or the type drop-down (2551, "Linear" and
// "Poly"). A finished edit is not written into the grid: the grid emits
// CellEdited and its owner applies the text to the cam and refills the grid.
class CCamPointGrid : public QTableWidget {
    Q_OBJECT
public:
    enum { IDC_CELL_EDIT = 2550, IDC_TYPE_COMBO = 2551 };

    explicit CCamPointGrid(QWidget* parent = nullptr);

    // Column widths, header texts (IDS_UniECamView_4 to _7, read again so that
    // a language switch relabels them) and alignment.
    void InitColumns();
    // Shows the points: texts, and which cells take an edit. Cells keep their
    // items, so an editor open on another cell stays open.
    void Fill(const std::vector<CamKeyPoint>& points);

    // The editor open on a cell, or nullptr.
    QWidget* OpenEditor() const;

signals:
    // An edit of (row, column) ended with text (Enter, Tab, a click elsewhere,
    // a choice in the drop-down).
    void CellEdited(int row, int column, const QString& text);

protected:
    // Enter on a cell opens its editor, as a click does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Delegate;
};
