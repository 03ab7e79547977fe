/*
 * Lets the user choose which parameters make up the custom group. The left list mirrors
 * m_arrParams, and the right list is rebuilt from m_edit.CustomRows after every change. The four
 * buttons pass the codes in column 0 of a list to m_edit, which writes table CUSTOMS and reloads
 * m_arrCustoms; FillCustomList then redraws the right list from that. Add and delete act only when
 * a row of their list was clicked since they last ran, which m_nAllClicked and m_nCustomClicked
 * record. A timer walks the caption's tail to the right until the dialog ends, and done then asks
 * the open editor view to show the group.
 */
#include "params/DlgParamCustom.h"

#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "controls/ListCells.h"
#include "params/ParamEditorLink.h"
#include "shell/core/VelmoraApp.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace {

// Room for both lists with their code and name columns.
constexpr int kInitialWidth = 640;
constexpr int kInitialHeight = 420;
constexpr int kCodeWidth = 50;
constexpr int kNameWidth = 150;
constexpr int kListMargin = 10;  // between the lists and the dialog's edges

// A report list with border, grid lines and whole-row selection, and the two
// columns code and name under the given heading keys.
void SetupReportList(QTableWidget* list, const char* codeKey, const char* nameKey)
{
    SetupReportView(list);
    list->setFrameShape(QFrame::Box);
    list->setShowGrid(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list->setColumnCount(2);
    list->setHorizontalHeaderItem(0, new QTableWidgetItem(GetLangString(QLatin1String(codeKey))));
    list->setHorizontalHeaderItem(1, new QTableWidgetItem(GetLangString(QLatin1String(nameKey))));
    // The code column as wide as a code or its heading; the name takes the rest of the list.
    const QFontMetrics metrics = list->fontMetrics();
    // The code column is as wide as the wider of "H0000" and the heading, plus two average
    // characters, and never narrower than kCodeWidth. For example, 40 px of text and 7 px per
    // character give 40 + 14 = 54, which beats 50.
    const int codeText = qMax(metrics.horizontalAdvance(QStringLiteral("H0000")),
                              list->horizontalHeader()->fontMetrics().horizontalAdvance(
                                  list->horizontalHeaderItem(0)->text()));
    list->setColumnWidth(0, qMax(kCodeWidth, codeText + 2 * metrics.averageCharWidth()));
    list->setColumnWidth(1, kNameWidth);
    // The name column starts at kNameWidth, then grows and shrinks with the list as the dialog is
    // resized.
    list->horizontalHeader()->setStretchLastSection(true);
}

void AppendRow(QTableWidget* list, const QString& code, const QString& name)
{
    const int row = list->rowCount();
    list->insertRow(row);
    const QString texts[2] = {code, name};
    for (int column = 0; column < 2; ++column) {
        auto* item = new QTableWidgetItem(texts[column]);
        // Cells can be selected but not edited, so SelectedCodes and AllCodes always read the
        // codes exactly as they were filled in.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        list->setItem(row, column, item);
    }
}

}  // namespace

CDlgParamCustom::CDlgParamCustom(QWidget* ownerView)
    : QDialog(ownerView)
    , m_pOwnerView(ownerView)
    , m_edit(theApp.m_SysParam, this)
{
    setWindowTitle(QStringLiteral("Custom group"));
    resize(kInitialWidth, kInitialHeight);

    m_listAll = new QTableWidget(this);
    m_listCustom = new QTableWidget(this);
    SetDlgCtrlID(m_listAll, IDC_LIST_ALL);
    SetDlgCtrlID(m_listCustom, IDC_LIST_CUSTOM);

    // Top to bottom as the buttons stand between the lists.
    const struct {
        int id;
        const char* text;
        void (CDlgParamCustom::*command)();
    } buttons[] = {
        {IDC_ADD_ALL, "Add all >>", &CDlgParamCustom::OnAddAll},
        {IDC_ADD, "Add >", &CDlgParamCustom::OnAdd},
        {IDC_DELETE, "< Remove", &CDlgParamCustom::OnDelete},
        {IDC_REMOVE_ALL, "<< Remove all", &CDlgParamCustom::OnRemoveAll},
    };
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    // The array order is the top-to-bottom order of the buttons between the two stretches. Each
    // button calls its member command directly.
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), this);
        SetDlgCtrlID(button, b.id);
        connect(button, &QPushButton::clicked, this, b.command);
        middle->addWidget(button);
    }
    middle->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kListMargin, kListMargin, kListMargin, kListMargin);
    layout->addWidget(m_listAll, 1);
    layout->addLayout(middle);
    layout->addWidget(m_listCustom, 1);

    // A click only records the row. The selection that add and delete act on is kept by the list
    // itself, and keys can change it without a click.
    connect(m_listAll, &QTableWidget::cellClicked, this, [this](int row, int) { OnClickAllList(row); });
    connect(m_listCustom, &QTableWidget::cellClicked, this, [this](int row, int) { OnClickCustomList(row); });
    OnInitDialog();
}

CDlgParamCustom::~CDlgParamCustom() = default;

bool CDlgParamCustom::OnInitDialog()
{
    // The click guards start unset, so add or delete does nothing until a row of its own list has
    // been clicked.
    m_nAllClicked = -1;
    m_nCustomClicked = -1;
    SetupAllList();
    SetupCustomList();
    FillAllList();
    FillCustomList();
    m_strCaptionHead = GetLangString(QStringLiteral("IDS_DlgParamCustom_1"));
    m_strCaptionTail = GetLangString(QStringLiteral("IDS_DlgParamCustom_2"));
    m_nTick = 0;
    // Ticks arrive in timerEvent, which passes them to OnTimer until done stops the timer.
    m_captionTimer.start(kCaptionTimerMs, this);
    TranslateDialog(this, IDD);
    return true;
}

void CDlgParamCustom::SetupAllList()
{
    SetupReportList(m_listAll, "IDS_DlgParamCustom_3", "IDS_DlgParamCustom_4");
}

void CDlgParamCustom::SetupCustomList()
{
    SetupReportList(m_listCustom, "IDS_DlgParamCustom_5", "IDS_DlgParamCustom_6");
}

void CDlgParamCustom::FillAllList()
{
    m_listAll->setRowCount(0);
    for (const CParamRecord& record : theApp.m_SysParam.m_arrParams)
        AppendRow(m_listAll, record.m_strNum, record.m_strName);
}

void CDlgParamCustom::FillCustomList()
{
    // Repaints are held off while the rows are rebuilt, so the list is drawn once after the last
    // row instead of once per row.
    m_listCustom->setUpdatesEnabled(false);
    m_listCustom->setRowCount(0);
    for (const auto& row : m_edit.CustomRows())
        AppendRow(m_listCustom, row.first, row.second);
    m_listCustom->setUpdatesEnabled(true);
}

QStringList CDlgParamCustom::SelectedCodes(const QTableWidget* list)
{
    QStringList codes;
    const QItemSelectionModel* selection = list->selectionModel();
    for (int row = 0; row < list->rowCount(); ++row) {
        // A row counts only if it is selected and has a code cell. Rows are read top to bottom,
        // whatever order they were selected in.
        if (selection->isRowSelected(row, QModelIndex()) && list->item(row, 0))
            codes << list->item(row, 0)->text();
    }
    return codes;
}

QStringList CDlgParamCustom::AllCodes(const QTableWidget* list)
{
    QStringList codes;
    for (int row = 0; row < list->rowCount(); ++row) {
        if (list->item(row, 0))
            codes << list->item(row, 0)->text();
    }
    return codes;
}

void CDlgParamCustom::OnAdd()
{
    if (!theApp.m_SysParam.m_Database.IsOpen())
        return;
    m_arrAddCodes = SelectedCodes(m_listAll);
    // A selection made without a click (keys only, or left over from the last add) adds nothing.
    if (m_nAllClicked != -1) {
        m_edit.AddCodes(m_arrAddCodes);
        FillCustomList();
        // Clearing the click means a second press needs a new click. A failed add also clears it,
        // and m_edit has already reported that failure.
        m_nAllClicked = -1;
    }
    m_arrAddCodes.clear();
}

void CDlgParamCustom::OnDelete()
{
    if (!theApp.m_SysParam.m_Database.IsOpen())
        return;
    m_arrDeleteCodes = SelectedCodes(m_listCustom);
    if (m_nCustomClicked != -1) {
        m_edit.RemoveCodes(m_arrDeleteCodes);
        FillCustomList();
        m_nCustomClicked = -1;
    }
    m_arrDeleteCodes.clear();
}

void CDlgParamCustom::OnAddAll()
{
    if (!theApp.m_SysParam.m_Database.IsOpen())
        return;
    // Codes already in the group are skipped by the insert statement, so pressing this twice lists
    // nothing twice.
    m_edit.AddCodes(AllCodes(m_listAll));
    FillCustomList();
}

void CDlgParamCustom::OnRemoveAll()
{
    // An empty custom list ends here, without running statements or reloading m_arrCustoms.
    if (!theApp.m_SysParam.m_Database.IsOpen() || m_listCustom->rowCount() == 0)
        return;
    m_edit.RemoveCodes(AllCodes(m_listCustom));
    FillCustomList();
}

void CDlgParamCustom::OnClickAllList(int row)
{
    // Out-of-range rows leave the last recorded click in place.
    if (row >= 0 && row < m_listAll->rowCount())
        m_nAllClicked = row;
}

void CDlgParamCustom::OnClickCustomList(int row)
{
    if (row >= 0 && row < m_listCustom->rowCount())
        m_nCustomClicked = row;
}

void CDlgParamCustom::OnTimer()
{
    // Ten ticks each add one blank, taking m_nTick from 0 to 10. The eleventh tick sees 10 > 9 and
    // swaps in the second pair of texts with no blanks. From then on the cycle repeats with those
    // texts.
    if (m_nTick > kCaptionTicks) {
        m_strCaptionHead = GetLangString(QStringLiteral("IDS_DlgParamCustom_7"));
        m_strCaptionTail = GetLangString(QStringLiteral("IDS_DlgParamCustom_8"));
        m_nTick = 0;
    } else {
        m_strCaptionHead += QLatin1Char(' ');
        ++m_nTick;
    }
    setWindowTitle(m_strCaptionHead + m_strCaptionTail);
}

void CDlgParamCustom::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_captionTimer.timerId()) {
        OnTimer();
        return;
    }
    QDialog::timerEvent(event);
}

void CDlgParamCustom::keyPressEvent(QKeyEvent* event)
{
    // Enter on a button presses it; anywhere else it ends the dialog as OK would.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter with a modifier, or with focus on a button, goes to QDialog's own handling.
    if (enter && event->modifiers() == Qt::NoModifier && !qobject_cast<QPushButton*>(focusWidget())) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDlgParamCustom::done(int result)
{
    // The timer is stopped first so no tick retitles the dialog after it has ended.
    m_captionTimer.stop();
    QDialog::done(result);
    // This is asked only after the dialog has ended, so the editor shows the group as the edits
    // left m_arrCustoms.
    if (IParamEditorView* view = OpenParamEditorView())
        view->ShowCustomGroup();
}
