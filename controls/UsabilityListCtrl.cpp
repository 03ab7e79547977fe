#include "UsabilityListCtrl.h"

#include "ControlId.h"
#include "EditUsability.h"
#include "LangText.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace {

constexpr int kValueColumn = 1;  // the only column an editor opens on

}  // namespace

CUsabilityListCtrl::CUsabilityListCtrl(QWidget* parent)
    : QTableWidget(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->hide();
}

CUsabilityListCtrl::~CUsabilityListCtrl()
{
    qDeleteAll(m_arrEditors);
    m_arrEditors.clear();
}

void CUsabilityListCtrl::AddRow(const QString& name, int value, int address, int lower, int upper,
                                const QString& unit, int width)
{
    const int row = rowCount();
    insertRow(row);
    SetItemText(row, 0, name);

    auto* editor = new CEditUsability(name, address, lower, upper, width, viewport());
    SetDlgCtrlID(editor, kFirstEditorId + row);
    editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    editor->m_currentValue = QString::number(value);
    editor->setText(editor->m_currentValue);
    editor->hide();
    connect(editor, &CEditUsability::UsabilityEditDone, this,
            [this, row](bool written) { OnUsabilityEditDone(row, written); });
    m_arrEditors.append(editor);
    ShowRowEditor(row, false);

    SetItemText(row, kValueColumn, QString::number(value));
    SetItemText(row, 2, StrFormat("%d ～ %d", lower, upper));
    SetItemText(row, 3, unit);
}

bool CUsabilityListCtrl::ReadAll()
{
    for (int row = 0; row < m_arrEditors.size(); ++row) {
        CEditUsability* editor = m_arrEditors.at(row);
        if (!editor->ReadDataFromRegister())
            return false;
        SetItemText(row, kValueColumn, editor->text());
    }
    return true;
}

bool CUsabilityListCtrl::WriteAll()
{
    for (CEditUsability* editor : std::as_const(m_arrEditors)) {
        if (!editor->WriteDataToRegister())
            return false;
    }
    return true;
}

CEditUsability* CUsabilityListCtrl::Editor(int row) const
{
    return row >= 0 && row < m_arrEditors.size() ? m_arrEditors.at(row) : nullptr;
}

void CUsabilityListCtrl::ShowRowEditor(int row, bool show)
{
    CEditUsability* editor = Editor(row);
    if (!editor)
        return;
    editor->setGeometry(visualRect(model()->index(row, kValueColumn)));
    if (!show) {
        editor->hide();
        return;
    }
    const QString cellText = GetItemText(row, kValueColumn);
    editor->show();
    editor->raise();
    editor->setFocus(Qt::OtherFocusReason);
    editor->setText(cellText);
    editor->selectAll();
    editor->m_currentValue = cellText;
}

bool CUsabilityListCtrl::BeginEdit(const QPoint& viewportPos)
{
    if (!m_bEditable)
        return false;
    const QModelIndex index = indexAt(viewportPos);
    if (!index.isValid()) {
        m_nEditRow = m_nEditSubItem = -1;
        return false;
    }
    m_nEditRow = index.row();
    m_nEditSubItem = index.column();
    if (m_nEditSubItem == kValueColumn) {
        m_strEditText = GetItemText(m_nEditRow, kValueColumn);
        ShowRowEditor(m_nEditRow, true);
    }
    return true;
}

void CUsabilityListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!BeginEdit(event->position().toPoint())) {
        event->accept();
        return;
    }
    QTableWidget::mouseDoubleClickEvent(event);
}

void CUsabilityListCtrl::OnUsabilityEditDone(int row, bool written)
{
    // The editor's own row, whatever was double-clicked since.
    CEditUsability* editor = Editor(row);
    if (!editor)
        return;
    SetItemText(row, kValueColumn, editor->text());
    editor->hide();
    if (written)
        SetCheck(row, true);
    viewport()->update();
}

int CUsabilityListCtrl::InsertColumn(int column, const QString& heading, Qt::Alignment align, int width)
{
    column = qBound(0, column, columnCount());
    insertColumn(column);
    auto* header = new QTableWidgetItem(heading);
    header->setTextAlignment(align | Qt::AlignVCenter);
    setHorizontalHeaderItem(column, header);
    if (width >= 0)
        setColumnWidth(column, width);
    return column;
}

QString CUsabilityListCtrl::GetItemText(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

bool CUsabilityListCtrl::SetItemText(int row, int column, const QString& text)
{
    QTableWidgetItem* cell = CellItem(row, column);
    if (!cell)
        return false;
    cell->setText(text);
    return true;
}

void CUsabilityListCtrl::SetCheckBoxes(bool on)
{
    m_bCheckBoxes = on;
    for (int row = 0; row < rowCount(); ++row) {
        QTableWidgetItem* cell = CellItem(row, 0);
        if (!cell)
            continue;
        if (on) {
            cell->setFlags(cell->flags() | Qt::ItemIsUserCheckable);
            cell->setCheckState(Qt::Unchecked);
        } else {
            cell->setFlags(cell->flags() & ~Qt::ItemIsUserCheckable);
            cell->setData(Qt::CheckStateRole, QVariant());
        }
    }
}

bool CUsabilityListCtrl::SetCheck(int row, bool checked)
{
    if (!m_bCheckBoxes)
        return false;
    QTableWidgetItem* cell = CellItem(row, 0);
    if (!cell)
        return false;
    cell->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return true;
}

bool CUsabilityListCtrl::GetCheck(int row) const
{
    const QTableWidgetItem* cell = item(row, 0);
    return m_bCheckBoxes && cell && cell->checkState() == Qt::Checked;
}

QTableWidgetItem* CUsabilityListCtrl::CellItem(int row, int column)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    if (QTableWidgetItem* existing = item(row, column))
        return existing;
    auto* cell = new QTableWidgetItem;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (const QTableWidgetItem* header = horizontalHeaderItem(column))
        cell->setTextAlignment(Qt::Alignment(header->textAlignment()));
    if (column == 0 && m_bCheckBoxes) {
        flags |= Qt::ItemIsUserCheckable;
        cell->setCheckState(Qt::Unchecked);
    }
    cell->setFlags(flags);
    setItem(row, column, cell);
    return cell;
}
