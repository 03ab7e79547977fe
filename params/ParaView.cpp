// The parameter editor's form: controls and layout, the group tree, filling
// and ticking the list, page commands, context menus and drawing.
#include "params/ParaView.h"

#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "controls/MyListCtrl.h"
#include "params/ParaViewPages.h"
#include "controls/SplitterBar.h"
#include "params/TableEdits.h"
#include "platform/UserPrompt.h"
#include "shell/core/VelmoraApp.h"

#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace {

// The list's columns: title key number, alignment, width.
struct ListColumn {
    // This number is appended to IDS_ParaView_ to form the title key. UpdateColumnTexts relies on
    // column i having key i + 1.
    int key;
    Qt::Alignment align;
    // This is the initial width in pixels. FitColumns later overrides every column's width except
    // the check column's, which keeps this value.
    int width;
};
// There are eight columns: the check box, then the cells of paraview::RowCells placed from
// kCodeColumn onward.
constexpr ListColumn kColumns[] = {
    {1, Qt::AlignHCenter, 30},  {2, Qt::AlignHCenter, 70}, {3, Qt::AlignLeft, 150},   {4, Qt::AlignHCenter, 200},
    {5, Qt::AlignHCenter, 60},  {6, Qt::AlignHCenter, 60}, {7, Qt::AlignHCenter, 60}, {8, Qt::AlignHCenter, 60},
};
constexpr int kCheckColumn = 0;
constexpr int kCodeColumn = 1;
constexpr int kNameColumn = 2;     // takes the list's free width
constexpr int kValueColumn = 3;    // edited in place
constexpr int kDefaultColumn = 4;
// This count sizes columnTexts and m_arrTextWidths. FitColumns does nothing while m_arrTextWidths
// has any other size.
constexpr int kColumnCount = int(std::size(kColumns));

// Layout of the form, in pixels: a thin margin round the controls, a wider
// one under the buttons.
constexpr int kMarginLeft = 1;
constexpr int kMarginTop = 2;
constexpr int kMarginRight = 1;
constexpr int kMarginBottom = 10;
constexpr int kSplitterGap = 2;     // between the tree's right edge and the list
constexpr int kButtonArea = 60;     // under the list: the buttons and a gap above them
constexpr int kButtonHeight = 50;   // tall enough for a two-line caption
constexpr int kDriveButtons = 5;    // read, write, read and write all but motor/drive, write all but drive
constexpr int kSplitterRangeEnd = 4;  // the bar stops this far short of the view's right margin

// The root label: the database name, then blanks that keep the bold text clear of the edge.
const QString kRootPadding = QStringLiteral("         ");

// A changed value: yellow text on dark grey.
const QColor kChangedText(255, 255, 0);
const QColor kChangedBackground(100, 100, 100);

// Ends a group rename: the view judges the edited label; only an accepted
// one reaches the tree.
class GroupLabelDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the tree, so the tree owns it and deletes it.
    explicit GroupLabelDelegate(CParaView* view)
        : QStyledItemDelegate(view->m_treeGroups)
        , m_view(view)
    {
    }

    // The base class would write the edited text straight into the model. Here OnEndLabelEditTree
    // decides first, and a rejected label leaves the item's old text in place.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        // A message box shown while the edit ends may commit the editor again.
        if (!edit || m_bEnding)
            return;
        // The rollback resets the flag on every exit, so the next rename is judged again.
        const QScopedValueRollback<bool> guard(m_bEnding, true);
        const QString text = edit->text();
        if (m_view->OnEndLabelEditTree(text))
            model->setData(index, text, Qt::EditRole);
    }

private:
    CParaView* m_view;
    // The flag is mutable because setModelData is const but must still mark that an end is in
    // progress.
    mutable bool m_bEnding = false;
};

}  // namespace

CParaView::CParaView(QWidget* parent, CParaViewDialogs dialogs)
    : QWidget(parent)
    , m_dialogs(std::move(dialogs))
{
    SetDlgCtrlID(this, IDD);
    // The controls are built in the constructor against the not-yet-sized rect. resizeEvent lays
    // them out again once the view has a real size.
    OnInitialUpdate();
    // The view registers itself only once it is fully built. The destructor unregisters it only if
    // it is still the registered view, so a newer editor's registration is not cleared.
    SetOpenParamEditorView(this);
}

CParaView::~CParaView()
{
    // Closing the editor clears the logged-in flag in the shared system state.
    Sys().m_bLoggedIn = 0;
    if (OpenParamEditorView() == this)
        SetOpenParamEditorView(nullptr);
}

CSysParam& CParaView::Sys() const
{
    return theApp.m_SysParam;
}

void CParaView::OnInitialUpdate()
{
    // Order matters here. RefreshGroupTree and the drive-button calls need the tree, list and
    // buttons that CreateControls makes.
    CreateControls();
    RefreshGroupTree();
    m_listParams->horizontalHeader()->setHighlightSections(true);
    TranslateView(this, IDD);
    EnableDriveButtons(Sys().m_bConnected != 0);
    ShowReportedEmergencyStop();
}

// --- controls and layout ---------------------------------------------------------------

QPushButton* CParaView::MakeButton(int id, const char* key)
{
    auto* button = new QPushButton(GetLangString(QString::fromLatin1(key)), this);
    SetDlgCtrlID(button, id);
    button->show();
    return button;
}

void CParaView::InsertListColumns()
{
    for (const ListColumn& column : kColumns)
        m_listParams->InsertColumn(m_listParams->columnCount(),
                                   GetLangString(QStringLiteral("IDS_ParaView_%1").arg(column.key)), column.align,
                                   column.width);
}

void CParaView::CreateControls()
{
    const QRect client = rect();
    const int left = client.left() + kMarginLeft;
    const int top = client.top() + kMarginTop;
    const int right = client.left() + client.width() - kMarginRight;
    const int bottom = client.top() + client.height() - kMarginBottom;
    const int width = right - left - kSplitterGap;
    // edge is the bar's x position, chosen so that list width divided by tree width is about
    // m_fListTreeRatio. Example: a 1000×600 view with ratio 3 gives right 999, bottom 590, width
    // 996 and edge 249. The tree then spans 1–249, the bar 249–251, and the list 251–999, reaching
    // down to 530.
    const int edge = static_cast<int>(width / (double(m_fListTreeRatio) + 1.0));
    // The five buttons share the list's width equally. In the example, (999 − 251) / 5 = 149, and
    // the leftover pixels stay unused.
    const int buttonWidth = (right - (edge + kSplitterGap)) / kDriveButtons;
    // Sizes are clamped to zero while the view is smaller than its margins.
    auto box = [](int l, int t, int r, int b) { return QRect(l, t, qMax(0, r - l), qMax(0, b - t)); };

    const QRect splitterRect = box(edge, top, edge + kSplitterGap, bottom);
    const QRect treeRect = box(left, top, edge, bottom);
    const QRect listRect = box(edge + kSplitterGap, top, right, bottom - kButtonArea);

    // Each control is created once. Later calls, from resizeEvent and OnSplitterMoved, only move
    // it.
    if (!m_splitter) {
        m_splitter = new CSplitterBar(this);
        // Narrower than tall makes a vertical bar, even in a view not laid out yet.
        const QRect upright(splitterRect.topLeft(), QSize(kSplitterGap, qMax(kSplitterGap + 1, splitterRect.height())));
        m_splitter->Create(upright, this, IDC_SPLITTER);
        connect(m_splitter, &CSplitterBar::SplitterMoved, this, &CParaView::OnSplitterMoved);
    }
    // The bar keeps its own thickness, and only its x, top and height follow the layout.
    m_splitter->setGeometry(splitterRect.left(), splitterRect.top(), CSplitterBar::kThickness, splitterRect.height());

    if (!m_treeGroups) {
        m_treeGroups = new QTreeWidget(this);
        SetDlgCtrlID(m_treeGroups, IDC_TREE);
        m_treeGroups->setHeaderHidden(true);
        m_treeGroups->setRootIsDecorated(true);
        m_treeGroups->setDragDropMode(QAbstractItemView::NoDragDrop);
        // No user action starts an edit. A label becomes editable only through its item flags,
        // which the closeEditor handler below clears again.
        m_treeGroups->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_treeGroups->setSelectionMode(QAbstractItemView::SingleSelection);
        m_treeGroups->setContextMenuPolicy(Qt::CustomContextMenu);
        auto* delegate = new GroupLabelDelegate(this);
        m_treeGroups->setItemDelegate(delegate);
        // However a label edit ends, label editing is off again.
        connect(delegate, &QAbstractItemDelegate::closeEditor, this, [this] {
            // Only the root's direct children are reset, because group items live there.
            for (int i = 0; m_hRootItem && i < m_hRootItem->childCount(); ++i) {
                QTreeWidgetItem* item = m_hRootItem->child(i);
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            }
        });
        connect(m_treeGroups, &QTreeWidget::itemSelectionChanged, this, &CParaView::OnSelChangedTree);
        connect(m_treeGroups, &QWidget::customContextMenuRequested, this, &CParaView::OnRClickTree);
        m_treeGroups->show();
    }
    m_treeGroups->setGeometry(treeRect);

    if (!m_listParams) {
        m_listParams = new CMyListCtrl(this);
        SetDlgCtrlID(m_listParams, IDC_LIST);
        m_listParams->m_nEditColumn = kValueColumn;
        InsertListColumns();
        m_listParams->SetCustomDraw(
            [this](int row, QColor& text, QColor& background) { return DrawChangedRow(row, text, background); });
        connect(m_listParams, &CMyListCtrl::CheckBoxClicked, this, &CParaView::OnClickList);
        connect(m_listParams, &CMyListCtrl::RightClicked, this, &CParaView::OnRClickList);
        // After an in-place edit, OnListCellChanged widens the column if the new text is wider.
        // Writes made during a fill are ignored there.
        connect(m_listParams, &QTableWidget::cellChanged, this, &CParaView::OnListCellChanged);
        // The name column follows the list's width, vertical scroll bar included.
        m_listParams->viewport()->installEventFilter(this);
        m_listParams->show();
    }
    m_listParams->setGeometry(listRect);

    if (!m_btnRead) {
        m_btnRead = MakeButton(IDC_READ, "IDS_ParaView_9");
        m_btnWrite = MakeButton(IDC_WRITE, "IDS_ParaView_10");
        m_btnReadNonMotor = MakeButton(IDC_READ_NONMOTOR, "IDS_ParaView_86");
        m_btnWriteNonMotor = MakeButton(IDC_WRITE_NONMOTOR, "IDS_ParaView_11");
        m_btnWriteNonDrive = MakeButton(IDC_WRITE_NONDRIVE, "IDS_ParaView_12");
        connect(m_btnRead, &QPushButton::clicked, this, &CParaView::OnReadButton);
        connect(m_btnWrite, &QPushButton::clicked, this, &CParaView::OnWriteButton);
        connect(m_btnReadNonMotor, &QPushButton::clicked, this, &CParaView::OnReadNonMotorParams);
        connect(m_btnWriteNonMotor, &QPushButton::clicked, this, &CParaView::OnWriteNonMotorParams);
        connect(m_btnWriteNonDrive, &QPushButton::clicked, this, &CParaView::OnWriteNonDriveParams);
        // The main frame's poll enables the buttons; commands 2010 and 2011 follow.
        m_btnRead->installEventFilter(this);
    }
    // This order is the buttons' left-to-right order.
    QPushButton* const buttons[kDriveButtons] = {m_btnRead, m_btnWrite, m_btnReadNonMotor, m_btnWriteNonMotor,
                                                 m_btnWriteNonDrive};
    for (int i = 0; i < kDriveButtons; ++i) {
        const int x = edge + kSplitterGap + i * buttonWidth;
        buttons[i]->setGeometry(box(x, bottom - kButtonHeight, x + buttonWidth, bottom));
    }

    // The limits are recomputed after every layout, so they follow the current edge. In the
    // example above they are 248 and 999 − 249 − 4 = 746.
    m_splitter->SetRange(edge - left, right - edge - kSplitterRangeEnd, -1);
}

void CParaView::resizeEvent(QResizeEvent* event)
{
    // The base handler runs first, then the layout is redone against the new rect().
    QWidget::resizeEvent(event);
    CreateControls();
}

bool CParaView::eventFilter(QObject* watched, QEvent* event)
{
    // Only m_btnRead is watched. EnableDriveButtons always sets all five buttons together, so its
    // state stands for all of them.
    if (watched == m_btnRead && event->type() == QEvent::EnabledChange)
        emit DriveCommandsEnabled(m_btnRead->isEnabled());
    if (m_listParams && watched == m_listParams->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    // The base result is returned, so the events still reach the button and the viewport.
    return QWidget::eventFilter(watched, event);
}

void CParaView::OnSplitterMoved(int delta)
{
    // The tree's right edge and the list's left edge move by the same delta. The new widths then
    // set the ratio that CreateControls uses; for example, list 600 and tree 300 give 2.0.
    CSplitterBar::ResizeControl(m_treeGroups, delta, CSplitterBar::kMoveRightEdge);
    CSplitterBar::ResizeControl(m_listParams, -delta, CSplitterBar::kMoveLeftEdge);
    // With a zero-width tree the ratio would divide by zero, so the old ratio is kept.
    if (m_treeGroups->width() > 0)
        m_fListTreeRatio = float(m_listParams->width()) / float(m_treeGroups->width());
    // The full relayout replaces ResizeControl's geometry and moves the bar and buttons to match
    // the new ratio.
    CreateControls();
    update();
}

void CParaView::EnableDriveButtons(bool enable)
{
    // The null checks cover a call made before CreateControls has built the buttons.
    for (QPushButton* button : {m_btnRead, m_btnWrite, m_btnReadNonMotor, m_btnWriteNonMotor, m_btnWriteNonDrive})
        if (button)
            button->setEnabled(enable);
}

bool CParaView::IsCommandEnabled(int id) const
{
    switch (id) {
    case ID_READ_PARAMS:
    case ID_WRITE_PARAMS:
    case IDC_READ:
    case IDC_WRITE:
    case IDC_READ_NONMOTOR:
    case IDC_WRITE_NONMOTOR:
    // These commands check the shared link flag at the moment of the call, not the buttons'
    // enabled state.
    case IDC_WRITE_NONDRIVE: return Sys().m_bConnected != 0;
    default: return true;
    }
}

void CParaView::RunCommand(int id)
{
    if (!IsCommandEnabled(id)) {
        // Only the drive commands are ever refused, and only without a drive: said, not dropped.
        prompt::MessageBox(GetLangString(QStringLiteral("IDS_ParaView_94")),
                           GetLangString(QStringLiteral("IDS_ParaView_95")), prompt::MB_OK | prompt::MB_ICONINFORMATION,
                           this);
        return;
    }
    // A toolbar id and a button id for the same action share one case.
    switch (id) {
    case ID_WRITE_PARAMS:
    case IDC_WRITE: OnWriteParams(); break;
    case ID_READ_PARAMS:
    case IDC_READ: OnReadParams(); break;
    case IDC_READ_NONMOTOR: OnReadNonMotorParams(); break;
    case IDC_WRITE_NONMOTOR: OnWriteNonMotorParams(); break;
    case IDC_WRITE_NONDRIVE: OnWriteNonDriveParams(); break;
    case ID_COMPARE_PARAMS: OnCompareParams(); break;
    case ID_CUSTOM_GROUP: OnCustomGroup(); break;
    case ID_SELECT_PAGE: OnSelectPage(); break;
    case ID_DESELECT_PAGE: OnDeselectPage(); break;
    case ID_OPEN_RECIPE: OnOpenRecipe(); break;
    case ID_SAVE_RECIPE: OnSaveRecipe(); break;
    case ID_CLEAR_RECIPE: OnClearRecipe(); break;
    case ID_ADD_FUNCTION: OnAddFunctionCode(); break;
    case ID_DELETE_PARAMETER: OnDeleteParameter(); break;
    case ID_MODIFY_FUNCTION: OnModifyFunctionCode(); break;
    case ID_DELETE_GROUP: OnDeleteGroup(); break;
    case ID_RENAME_GROUP: OnRenameGroup(); break;
    default: break;
    }
}

// --- the group tree -------------------------------------------------------------------

int CParaView::RefreshGroupTree()
{
    // Returns 0 while the tree does not exist yet, and 1 after a rebuild.
    if (!m_treeGroups)
        return 0;
    {
        // Blocking the tree's signals stops clear() and the new items from firing
        // itemSelectionChanged, which would refill the list in the middle of the rebuild.
        const QSignalBlocker blocker(m_treeGroups);
        m_treeGroups->clear();
        m_hRootItem = new QTreeWidgetItem(m_treeGroups, {Sys().m_strDSN + kRootPadding});
        // Items are tagged with kKindRole, so the handlers tell root, group and custom items apart
        // by their data rather than their position.
        m_hRootItem->setData(0, kKindRole, kRootItem);
        QFont font(QStringLiteral("SimSun"));
        font.setStyleHint(QFont::SansSerif);
        font.setPixelSize(12);
        font.setWeight(QFont::Black);
        m_hRootItem->setFont(0, font);
        // One child is added per group record, in m_arrGroups order. Each carries its group number
        // in kGroupRole for FillParameterList.
        for (const CGroupRecord& group : Sys().m_arrGroups) {
            auto* item = new QTreeWidgetItem(m_hRootItem, {LangFormat("IDS_ParaView_13",
                                                                      qUtf8Printable(group.m_strGroupNo),
                                                                      qUtf8Printable(group.m_strGroupName))});
            item->setData(0, kKindRole, kGroupItem);
            item->setData(0, kGroupRole, group.m_strGroupNo);
        }
        // The custom item is always added after every group.
        auto* custom = new QTreeWidgetItem(m_hRootItem, {GetLangString(QStringLiteral("IDS_ParaView_14"))});
        custom->setData(0, kKindRole, kCustomItem);
    }
    // With no groups there is no first group: the list stays empty.
    if (Sys().m_arrGroups.isEmpty()) {
        if (m_listParams)
            m_listParams->DeleteAllItems();
    } else {
        // The list shows the first group even though no tree item is selected. Until the user
        // picks an item, RefreshList therefore shows all parameters.
        FillParameterList(Sys().m_arrGroups.first().m_strGroupNo);
    }
    m_hRootItem->setExpanded(true);
    return 1;
}

QTreeWidgetItem* CParaView::CustomItem() const
{
    for (int i = 0; m_hRootItem && i < m_hRootItem->childCount(); ++i)
        if (m_hRootItem->child(i)->data(0, kKindRole).toInt() == kCustomItem)
            return m_hRootItem->child(i);
    return nullptr;
}

QTreeWidgetItem* CParaView::SelectedGroupItem() const
{
    // Only a group item counts. The root, the custom item and an empty selection all give nullptr.
    const QList<QTreeWidgetItem*> selected = m_treeGroups ? m_treeGroups->selectedItems() : QList<QTreeWidgetItem*>();
    QTreeWidgetItem* item = selected.value(0);
    return item && item->data(0, kKindRole).toInt() == kGroupItem ? item : nullptr;
}

void CParaView::OnSelChangedTree()
{
    QTreeWidgetItem* item = m_treeGroups->selectedItems().value(0);
    const int kind = item ? item->data(0, kKindRole).toInt() : 0;
    // With no selected item, kind is 0, no branch matches and the list is left as it was.
    if (kind == kGroupItem)
        FillParameterList(item->data(0, kGroupRole).toString());
    else if (kind == kCustomItem)
        FillParameterList(kCustomPage);
    else if (kind == kRootItem)
        FillAllParameters();
}

// Unlike OnSelChangedTree, this shows all parameters for anything other than a group or the custom
// item, including when nothing is selected. It always returns 1.
int CParaView::RefreshList()
{
    QTreeWidgetItem* item = m_treeGroups ? m_treeGroups->selectedItems().value(0) : nullptr;
    const int kind = item ? item->data(0, kKindRole).toInt() : 0;
    if (kind == kGroupItem)
        FillParameterList(item->data(0, kGroupRole).toString());
    else if (kind == kCustomItem)
        FillParameterList(kCustomPage);
    else
        FillAllParameters();
    return 1;
}

int CParaView::OnShowCustomGroup()
{
    QTreeWidgetItem* custom = CustomItem();
    if (!custom)
        return 0;
    // The page is filled before the item is selected. If setCurrentItem changes the selection,
    // OnSelChangedTree fills the same page again. Both paths return 0.
    FillParameterList(kCustomPage);
    m_treeGroups->setFocus(Qt::OtherFocusReason);
    m_treeGroups->setCurrentItem(custom);
    return 0;
}

void CParaView::ShowCustomGroup()
{
    OnShowCustomGroup();
}

void CParaView::OnCustomGroup()
{
    // Without a customGroups function in the dialogs, this command does nothing.
    if (m_dialogs.customGroups)
        m_dialogs.customGroups(this);
}

// --- the list ------------------------------------------------------------------------

void CParaView::ShowRecords(const QList<CParamRecord>& records)
{
    // The rows are written over rather than made anew, so refilling the page
    // on show (after a read or a recipe) changes only the cells whose text
    // changed. The list ends as an emptied and refilled one would: no row
    // selected or current, only the rows of selected records ticked, and the
    // scroll position kept as far as the new rows reach.
    const QList<CParamRecord>& selection = Sys().m_arrSelParams;
    // m_bFilling makes OnListCellChanged ignore the cell writes below, and the rollback clears it
    // on return.
    const QScopedValueRollback<bool> filling(m_bFilling, true);
    // Texts are gathered per column so that widths can be measured once all rows are written.
    QList<QStringList> columnTexts(kColumnCount);
    for (QStringList& texts : columnTexts)
        texts.reserve(records.size());
    // Updates are switched off so the many cell writes do not repaint one at a time. They are
    // switched back on at the end.
    m_listParams->setUpdatesEnabled(false);
    m_listParams->selectionModel()->clear();
    // setRowCount adds or drops rows only at the end. Existing rows are overwritten below.
    m_listParams->setRowCount(int(records.size()));
    for (int row = 0; row < records.size(); ++row) {
        const CParamRecord& record = records.at(row);
        // Column 0 carries only the check box, so its text is emptied.
        m_listParams->SetItemText(row, 0, QString());
        // A row is ticked when its code is found among the selected records, looked up through
        // m_selectionIndex.
        m_listParams->SetCheck(row, m_selectionIndex.IndexOfCode(selection, record.m_strNum) >= 0);
        const QStringList cells = paraview::RowCells(record);
        // Cell i goes to column kCodeColumn + i. columnTexts[0] stays empty.
        for (int i = 0; i < cells.size(); ++i) {
            m_listParams->SetItemText(row, kCodeColumn + i, cells.at(i));
            columnTexts[kCodeColumn + i].append(cells.at(i));
        }
    }

    const QFontMetrics cellMetrics = m_listParams->fontMetrics();
    const QFontMetrics titleMetrics = m_listParams->horizontalHeader()->fontMetrics();
    // Each character's width once for all pages: the tables use a few hundred distinct ones.
    if (m_charWidthsFont != m_listParams->font()) {
        m_asciiWidths.fill(-1);
        m_charWidths.clear();
        m_charWidthsFont = m_listParams->font();
    }
    // estimate adds up cached per-character advances. For example, "12.5" adds the widths of '1',
    // '2', '.' and '5', each measured only once. WidestText is given this estimate and the exact
    // measure.
    const auto estimate = [&](const QString& text) {
        int width = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u < m_asciiWidths.size()) {
                int& w = m_asciiWidths[u];
                if (w < 0)
                    w = cellMetrics.horizontalAdvance(c);
                width += w;
                continue;
            }
            auto it = m_charWidths.constFind(u);
            if (it == m_charWidths.constEnd())
                it = m_charWidths.insert(u, cellMetrics.horizontalAdvance(c));
            width += it.value();
        }
        return width;
    };
    const auto measure = [&cellMetrics](const QString& text) { return cellMetrics.horizontalAdvance(text); };
    // The widths are reset on every fill. Column 0 stays at 0 because FitColumns gives it its
    // fixed width.
    m_arrTextWidths = QList<int>(kColumnCount, 0);
    for (int column = kCodeColumn; column < kColumnCount; ++column) {
        const QTableWidgetItem* title = m_listParams->horizontalHeaderItem(column);
        // Each column is at least as wide as its title, measured in the header's font.
        m_arrTextWidths[column] = qMax(title ? titleMetrics.horizontalAdvance(title->text()) : 0,
                                       paraview::WidestText(columnTexts.at(column), estimate, measure));
    }
    FitColumns();
    m_listParams->setUpdatesEnabled(true);
}

void CParaView::FitColumns()
{
    // There is nothing to fit before the first ShowRecords has sized m_arrTextWidths.
    if (!m_listParams || m_arrTextWidths.size() != kColumnCount)
        return;
    QStyle* style = m_listParams->style();
    // A cell's text sits inside the focus frame's margin on both sides, plus a grid line.
    const int cellPadding = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_listParams) + 1) + 1;
    const int titlePadding = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, m_listParams);
    // The larger of the two paddings is used, plus one average character. For example, cell
    // padding 7 and header margin 4 (giving 8), with an average character of 6, make 14.
    const int padding = qMax(cellPadding, titlePadding) + m_listParams->fontMetrics().averageCharWidth();
    QHeaderView* header = m_listParams->horizontalHeader();
    int others = 0;
    for (int column = 0; column < kColumnCount; ++column) {
        if (column == kNameColumn)
            continue;
        const int width =
            column == kCheckColumn ? kColumns[kCheckColumn].width : m_arrTextWidths.at(column) + padding;
        header->resizeSection(column, width);
        others += width;
    }
    // The name column takes the width left over. Example: a 900-pixel viewport with the other
    // columns summing to 650 leaves 250. If the widest name plus padding is 300, the column gets
    // 300 and the list scrolls horizontally.
    const int free = m_listParams->viewport()->width() - others;
    header->resizeSection(kNameColumn, qMax(free, m_arrTextWidths.at(kNameColumn) + padding));
}

void CParaView::OnListCellChanged(int row, int column)
{
    // The fill's own writes and the check column are ignored. Columns only ever grow here, so a
    // shorter edit does not narrow a column until the next fill.
    if (m_bFilling || column <= kCheckColumn || column >= m_arrTextWidths.size())
        return;
    const int width = m_listParams->fontMetrics().horizontalAdvance(m_listParams->GetItemText(row, column));
    if (width > m_arrTextWidths.at(column)) {
        m_arrTextWidths[column] = width;
        FitColumns();
    }
}

int CParaView::FillParameterList(const QString& code)
{
    if (!m_listParams)
        return 0;
    // Pages are cut from the list's own records, not from the system tables.
    const QList<CParamRecord>& records = m_listParams->m_arrListParams;
    if (records.isEmpty()) {
        m_listParams->DeleteAllItems();
        return 0;
    }
    QList<CParamRecord> page;
    // For the custom page, the custom records come first. GroupPage's records for the same code
    // are then appended after them.
    if (code == kCustomPage)
        page = paraview::CustomPage(records, Sys().m_arrCustoms, m_listIndex);
    page += paraview::GroupPage(records, code, m_listIndex);
    ShowRecords(page);
    return 1;
}

int CParaView::FillAllParameters()
{
    if (!m_listParams)
        return 0;
    if (m_listParams->m_arrListParams.isEmpty()) {
        m_listParams->DeleteAllItems();
        return 0;
    }
    ShowRecords(m_listParams->m_arrListParams);
    return 1;
}

QStringList CParaView::RowCodes() const
{
    QStringList codes;
    // Returns the codes in row order as shown, or an empty list before the list exists.
    for (int row = 0; m_listParams && row < m_listParams->GetItemCount(); ++row)
        codes << m_listParams->GetItemText(row, kCodeColumn);
    return codes;
}

QStringList CParaView::TickedCodes() const
{
    QStringList codes;
    for (int row = 0; m_listParams && row < m_listParams->GetItemCount(); ++row)
        if (m_listParams->GetCheck(row))
            codes << m_listParams->GetItemText(row, kCodeColumn);
    return codes;
}

// This only ever ticks rows and never clears a tick. It returns 0 for an empty list and 1
// otherwise.
int CParaView::CheckSelectedRows()
{
    if (!m_listParams || m_listParams->GetItemCount() == 0)
        return 0;
    const QList<CParamRecord>& selection = Sys().m_arrSelParams;
    for (int row = 0; row < m_listParams->GetItemCount(); ++row)
        if (m_selectionIndex.IndexOfCode(selection, m_listParams->GetItemText(row, kCodeColumn)) >= 0)
            m_listParams->SetCheck(row, true);
    return 1;
}

void CParaView::OnClickList(int row, bool checked)
{
    // The record is taken from the list's m_recClicked, not looked up by row.
    Q_UNUSED(row);
    if (checked)
        CMyListCtrl::AddSelectedParameter(m_listParams->m_recClicked);
    else
        CMyListCtrl::RemoveSelectedParameter(m_listParams->m_recClicked);
}

void CParaView::OnSelectPage()
{
    if (!m_listParams || m_listParams->GetItemCount() == 0)
        return;
    // The shared selection is updated first. Every row is then ticked, as a refill of the page
    // would show it.
    paraview::SelectPage(RowCodes(), m_listParams->m_arrListParams, Sys().m_arrSelParams);
    for (int row = 0; row < m_listParams->GetItemCount(); ++row)
        m_listParams->SetCheck(row, true);
}

void CParaView::OnDeselectPage()
{
    if (!m_listParams || m_listParams->GetItemCount() == 0)
        return;
    paraview::DeselectPage(RowCodes(), m_listParams->m_arrListParams, Sys().m_arrSelParams);
    for (int row = 0; row < m_listParams->GetItemCount(); ++row)
        m_listParams->SetCheck(row, false);
}

void CParaView::UpdateColumnTexts()
{
    for (int column = 0; m_listParams && column < m_listParams->columnCount(); ++column)
        if (QTableWidgetItem* header = m_listParams->horizontalHeaderItem(column)) {
            // Titles are read again using column + 1, the same numbering as the keys in kColumns.
            header->setText(GetLangString(QStringLiteral("IDS_ParaView_%1").arg(column + 1)));
            // A longer title widens its column.
            const int width = m_listParams->horizontalHeader()->fontMetrics().horizontalAdvance(header->text());
            // A column only widens here. A shorter title keeps the old width until the next fill.
            if (column > kCheckColumn && column < m_arrTextWidths.size() && width > m_arrTextWidths.at(column))
                m_arrTextWidths[column] = width;
        }
    FitColumns();
}

bool CParaView::DrawChangedRow(int row, QColor& text, QColor& background) const
{
    const QList<CParamRecord>& records = m_listParams->m_arrListParams;
    // Rows are matched to records by code. A code not found in m_arrListParams is drawn in the
    // default colours.
    const int i = m_listIndex.IndexOfCode(records, m_listParams->GetItemText(row, kCodeColumn));
    if (i < 0)
        return false;
    // IsChangedRow judges from the record and the displayed value and default texts. When it
    // returns true, the row is drawn yellow on grey.
    if (!paraview::IsChangedRow(records.at(i), m_listParams->GetItemText(row, kValueColumn),
                                m_listParams->GetItemText(row, kDefaultColumn)))
        return false;
    text = kChangedText;
    background = kChangedBackground;
    return true;
}

// --- context menus ---------------------------------------------------------------------

QMenu* CParaView::BuildListMenu()
{
    struct Item {
        int key;  // 0: separator
        int id;
    };
    // Key 0 marks a separator. The ids are RunCommand's, so the menu and the toolbar share one
    // dispatch.
    static constexpr Item kItems[] = {
        {18, ID_SELECT_PAGE}, {19, ID_DESELECT_PAGE}, {0, 0},  {20, ID_READ_PARAMS},
        {21, ID_WRITE_PARAMS}, {0, 0},                 {22, ID_OPEN_RECIPE}, {23, ID_SAVE_RECIPE},
        {0, 0},               {26, ID_ADD_FUNCTION},  {27, ID_DELETE_PARAMETER}, {28, ID_MODIFY_FUNCTION},
        {0, 0},               {29, ID_CUSTOM_GROUP},
    };
    auto* menu = new QMenu(this);
    for (const Item& item : kItems) {
        if (!item.key) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(GetLangString(QStringLiteral("IDS_ParaView_%1").arg(item.key)));
        action->setData(item.id);
        // Read and write are greyed out while no drive is connected, and RunCommand would refuse
        // them anyway.
        action->setEnabled(IsCommandEnabled(item.id));
        connect(action, &QAction::triggered, this, [this, id = item.id] { RunCommand(id); });
    }
    return menu;
}

QMenu* CParaView::BuildTreeMenu()
{
    auto* menu = new QMenu(this);
    // The tree menu's two entries are never disabled.
    for (const auto& [key, id] : {std::pair{30, int(ID_DELETE_GROUP)}, std::pair{31, int(ID_RENAME_GROUP)}}) {
        QAction* action = menu->addAction(GetLangString(QStringLiteral("IDS_ParaView_%1").arg(key)));
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id = id] { RunCommand(id); });
    }
    return menu;
}

void CParaView::OnRClickList(int row, int column, const QPoint& globalPos)
{
    Q_UNUSED(row);
    Q_UNUSED(column);
    QMenu* menu = BuildListMenu();
    // exec blocks until the menu closes. The menu is rebuilt on each click, so its texts and
    // enabled states are always current.
    menu->exec(globalPos);
    delete menu;
}

void CParaView::OnRClickTree(const QPoint& pos)
{
    // A right click first makes the item under the cursor current, so the commands act on that
    // item. On empty space the current item stays as it was.
    if (QTreeWidgetItem* item = m_treeGroups->itemAt(pos))
        m_treeGroups->setCurrentItem(item);
    QMenu* menu = BuildTreeMenu();
    // For an item view, customContextMenuRequested reports pos in viewport coordinates, so the
    // viewport maps it to global.
    menu->exec(m_treeGroups->viewport()->mapToGlobal(pos));
    delete menu;
}
