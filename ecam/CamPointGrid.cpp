/*
 * Implements the key-point grid. Fill writes one row per CamKeyPoint through campoints::CellText
 * and campoints::IsEditable, and the private Delegate creates the editors. A finished edit never
 * reaches the items: setModelData only queues CellEdited with the row, column and text, and the
 * owner is expected to apply it to the cam and call Fill again. Editors carry the control ids 2550
 * and 2551, which is how OpenEditor finds an open one among the viewport's children.
 */
#include "ecam/CamPointGrid.h"

#include "ecam/CamPointTable.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Column widths in pixels (the index column is the row header).
constexpr int kIndexWidth = 34;
constexpr int kPositionWidth = 87;
constexpr int kTypeWidth = 67;
// The widths are in campoints::Column order: the three number columns share one width, and the
// type column is narrower.
constexpr int kColumnWidths[campoints::kColumnCount] = {kPositionWidth, kPositionWidth, kPositionWidth, kTypeWidth};
// These are keys, not texts; InitColumns looks each one up whenever it runs.
constexpr const char* kHeaderKeys[campoints::kColumnCount] = {"IDS_UniECamView_4", "IDS_UniECamView_5",
                                                              "IDS_UniECamView_6", "IDS_UniECamView_7"};

}  // namespace

class CCamPointGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(CCamPointGrid* grid)
        : QStyledItemDelegate(grid), m_pGrid(grid)
    {
    }

    // The type column gets a drop-down and every other column a line edit.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        if (index.column() == campoints::kType) {
            auto* combo = new QComboBox(parent);
            // The id is the tag OpenEditor looks for.
            SetDlgCtrlID(combo, IDC_TYPE_COMBO);
            // LinearText comes first and PolyText second; setEditorData selects the entry by its
            // text.
            combo->addItems({campoints::LinearText(), campoints::PolyText()});
            // A choice ends the edit at once.
            connect(combo, &QComboBox::activated, this, [this, combo] {
                // commitData is emitted first so setModelData reads the choice before closeEditor
                // removes the combo. The const_cast is needed because createEditor is const while
                // signals are not.
                emit const_cast<Delegate*>(this)->commitData(combo);
                emit const_cast<Delegate*>(this)->closeEditor(combo);
            });
            return combo;
        }
        auto* edit = new QLineEdit(parent);
        SetDlgCtrlID(edit, IDC_CELL_EDIT);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setFrame(false);
        return edit;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QString text = index.data(Qt::DisplayRole).toString();
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // findText returns -1 for an unknown text, and std::max turns that into index 0, the
            // Linear entry.
            combo->setCurrentIndex(std::max(0, combo->findText(text)));
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            edit->setText(text);
            edit->end(false);  // the caret after the last character, scrolled into view
        }
    }

    // The model argument is ignored, so the cell keeps its old text until the owner refills the
    // grid.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        QString text;
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            text = combo->currentText();
        else if (auto* edit = qobject_cast<QLineEdit*>(editor))
            text = edit->text();
        // The owner changes the cam and refills the grid once the editor is gone.
        const int row = index.row();
        const int column = index.column();
        // The lambda captures row, column and text by value, because the editor and the index may
        // no longer exist when the queued call runs.
        QMetaObject::invokeMethod(
            m_pGrid, [grid = m_pGrid, row, column, text] { emit grid->CellEdited(row, column, text); },
            Qt::QueuedConnection);
    }

private:
    CCamPointGrid* m_pGrid;
};

CCamPointGrid::CCamPointGrid(QWidget* parent)
    : QTableWidget(parent)
{
    setColumnCount(campoints::kColumnCount);
    // The grid owns the delegate as its parent.
    setItemDelegate(new Delegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // With AnyKeyPressed, typing on a selected cell starts an edit that begins with the typed key.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                    | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // A single click opens the editor of an editable cell.
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // A cell without ItemIsEditable, or with no item at all, ignores the click.
        const QTableWidgetItem* cell = item(row, column);
        if (cell && (cell->flags() & Qt::ItemIsEditable))
            editItem(item(row, column));
    });
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The vertical header holds the row numbers, so it gets a fixed width.
    verticalHeader()->setFixedWidth(kIndexWidth);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    InitColumns();
}

void CCamPointGrid::InitColumns()
{
    // Header items are created only on the first call. Later calls only set their texts and widths
    // again.
    for (int column = 0; column < campoints::kColumnCount; ++column) {
        setColumnWidth(column, kColumnWidths[column]);
        QTableWidgetItem* header = horizontalHeaderItem(column);
        if (!header) {
            header = new QTableWidgetItem;
            setHorizontalHeaderItem(column, header);
        }
        header->setText(GetLangString(QString::fromLatin1(kHeaderKeys[column])));
    }
}

void CCamPointGrid::Fill(const std::vector<CamKeyPoint>& points)
{
    const int rows = int(points.size());
    // Updates are switched off so the whole refill repaints once instead of once per cell.
    setUpdatesEnabled(false);
    // setRowCount drops surplus rows together with their items and adds empty rows, and the loop
    // below fills those.
    setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < campoints::kColumnCount; ++column) {
            QTableWidgetItem* cell = item(row, column);
            // Items are created only where none exists yet, so existing cells keep their item
            // objects.
            if (!cell) {
                cell = new QTableWidgetItem;
                setItem(row, column, cell);
            }
            cell->setText(campoints::CellText(points[size_t(row)], column));
            cell->setTextAlignment(column == campoints::kType ? Qt::Alignment(Qt::AlignCenter)
                                                              : Qt::AlignRight | Qt::AlignVCenter);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            // Editability is worked out on every fill because it depends on the row count: adding
            // a point moves the fixed master and type cells to the new last row.
            if (campoints::IsEditable(row, column, rows))
                flags |= Qt::ItemIsEditable;
            cell->setFlags(flags);
            // Fixed cells look like it.
            cell->setForeground(flags & Qt::ItemIsEditable ? palette().text() : palette().placeholderText());
        }
    }
    setUpdatesEnabled(true);
}

void CCamPointGrid::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The base class handles Enter during an edit, and also on a fixed cell or with no current
    // cell.
    if (enter && state() != QAbstractItemView::EditingState) {
        const QTableWidgetItem* cell = currentItem();
        if (cell && (cell->flags() & Qt::ItemIsEditable)) {
            editItem(currentItem());
            event->accept();
            return;
        }
    }
    QTableWidget::keyPressEvent(event);
}

QWidget* CCamPointGrid::OpenEditor() const
{
    // The delegate's editors live on the viewport while they are open.
    for (QWidget* child : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const int id = GetDlgCtrlID(child);
        // Only a visible child counts, so an editor widget that exists but is hidden is not
        // returned.
        if ((id == IDC_CELL_EDIT || id == IDC_TYPE_COMBO) && child->isVisible())
            return child;
    }
    return nullptr;
}
