/*
 * Shows cursor read-outs in a table fed by a chart that the derived dialog supplies through pure
 * virtual operations. Choosing time or value cursors rebuilds the columns, sets the chart's mode
 * and refills the rows through OnCursorRefresh. OnCursorRefresh also widens the name column and
 * the table to fit. Each non-spontaneous show resets the texts, time cursors and the lock box to
 * the chart's state. done takes the cursors off the chart, redraws it and emits Closed.
 */
#include "scope/CursorReadoutDlg.h"

#include "controls/ListCells.h"
#include "scope/ChannelBuffer.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRadioButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// Column widths for each mode. Their counts (7 and 4) match the heading lists that SetColumns
// builds and indexes these arrays with.
constexpr int kVerticalWidths[] = {80, 82, 82, 82, 82, 82, 82};
constexpr int kHorizontalWidths[] = {160, 120, 120, 120};

QString Number(double value)
{
    return QString::asprintf("%.3f", value);
}

// What has no value (a channel that ends before a cursor) shows as "--", as
// the time row's figures do.
const QString kNoValue = QStringLiteral("--");

// An empty optional, such as a cursor past the channel's end, shows kNoValue instead of a number.
QString Number(const std::optional<double>& value)
{
    return value ? Number(*value) : kNoValue;
}

}  // namespace

CCursorReadoutDlg::CCursorReadoutDlg(QWidget* view)
    : QDialog(view)
{
    setWindowTitle(QStringLiteral("Cursors"));
    m_radioVertical = new QRadioButton(QStringLiteral("Time cursors"), this);
    m_radioHorizontal = new QRadioButton(QStringLiteral("Value cursors"), this);
    m_listValues = new QTableWidget(this);
    m_checkLock = new QCheckBox(QStringLiteral("Fixed distance"), this);
    SetDlgCtrlID(m_radioVertical, IDC_VERTICAL);
    SetDlgCtrlID(m_radioHorizontal, IDC_HORIZONTAL);
    SetDlgCtrlID(m_listValues, IDC_LIST);
    SetDlgCtrlID(m_checkLock, IDC_LOCK);
    SetupReportView(m_listValues);
    m_listValues->setShowGrid(true);
    m_listValues->verticalHeader()->setDefaultSectionSize(20);
    // The minimum size is 4 plus the seven time-mode widths (80 + 6 × 82 = 572), which gives 576
    // pixels. The height fits five 20-pixel rows plus 30 for the header, which gives 130.
    int width = 4;
    for (int w : kVerticalWidths)
        width += w;
    m_listValues->setMinimumSize(width, 5 * 20 + 30);

    auto* options = new QHBoxLayout;
    options->addWidget(m_radioVertical);
    options->addWidget(m_radioHorizontal);
    options->addStretch();
    options->addWidget(m_checkLock);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(options);
    layout->addWidget(m_listValues);

    connect(m_radioVertical, &QRadioButton::clicked, this, &CCursorReadoutDlg::OnVertical);
    connect(m_radioHorizontal, &QRadioButton::clicked, this, &CCursorReadoutDlg::OnHorizontal);
    connect(m_checkLock, &QCheckBox::clicked, this, &CCursorReadoutDlg::OnLock);
}

void CCursorReadoutDlg::showEvent(QShowEvent* event)
{
    // Every opening starts with time cursors, as a new window does.
    if (!event->spontaneous()) {
        // Spontaneous shows come from the window system and keep the current mode. Only a show
        // made by the program resets the texts, mode and lock.
        TranslateTexts();
        m_radioVertical->setChecked(true);
        // The box mirrors the chart's lock rather than its own last state.
        m_checkLock->setChecked(ChartCursorLock());
        // Called directly because setChecked emits no clicked signal; it builds the columns and
        // sets the chart mode.
        OnVertical();
    }
    QDialog::showEvent(event);
}

void CCursorReadoutDlg::SetColumns(bool vertical)
{
    // clear() drops the items and header labels, and setRowCount(0) removes the now empty rows
    // before the new columns are set.
    m_listValues->clear();
    m_listValues->setRowCount(0);
    const QStringList headings = vertical ? QStringList{QString(), QStringLiteral("A"), QStringLiteral("B"),
                                                        QStringLiteral("B-A"), QStringLiteral("RMS"),
                                                        QStringLiteral("MIN"), QStringLiteral("MAX")}
                                          : QStringList{QString(), QStringLiteral("A"), QStringLiteral("B"),
                                                        QStringLiteral("B-A")};
    m_listValues->setColumnCount(int(headings.size()));
    m_listValues->setHorizontalHeaderLabels(headings);
    for (int column = 0; column < headings.size(); ++column) {
        // Widths come from the mode's array; OnCursorRefresh later widens column 0 for long names.
        m_listValues->setColumnWidth(column, vertical ? kVerticalWidths[column] : kHorizontalWidths[column]);
        m_listValues->horizontalHeaderItem(column)->setTextAlignment(column == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                                                                 : Qt::AlignCenter);
    }
}

void CCursorReadoutDlg::OnVertical()
{
    // The columns are rebuilt before the chart changes mode, and the refresh comes last so it
    // reads the cursors of the new mode.
    SetColumns(true);
    SetChartCursorMode(kModeVertical);
    OnCursorRefresh();
}

void CCursorReadoutDlg::OnHorizontal()
{
    SetColumns(false);
    SetChartCursorMode(kModeHorizontal);
    OnCursorRefresh();
}

void CCursorReadoutDlg::OnLock()
{
    // Only the chart keeps the lock; the box just forwards its state.
    SetChartCursorLock(m_checkLock->isChecked());
}

void CCursorReadoutDlg::OnCursorRefresh()
{
    // Both radio states are tested, so when neither or both are checked no refill runs and the
    // current rows stay.
    const bool vertical = m_radioVertical->isChecked() && !m_radioHorizontal->isChecked();
    if (vertical)
        RefreshVertical();
    else if (m_radioHorizontal->isChecked() && !m_radioVertical->isChecked())
        RefreshHorizontal();
    // The name column widens to show whole channel names.
    int width = vertical ? kVerticalWidths[0] : kHorizontalWidths[0];
    // Each name's pixel width plus 12 counts. For example, a name 150 pixels wide makes column 0
    // 162 pixels wide in time mode instead of 80.
    const QFontMetrics metrics(m_listValues->font());
    for (int row = 0; row < m_listValues->rowCount(); ++row)
        if (const QTableWidgetItem* item = m_listValues->item(row, 0))
            width = std::max(width, metrics.horizontalAdvance(item->text()) + 12);
    m_listValues->setColumnWidth(0, width);
    // The window shows every column.
    int total = 2 * m_listValues->frameWidth() + 2;
    // This adds the frame on both sides plus 2 to the sum of all column widths. With a frame width
    // of 1 and the default time columns the total is 576, the constructor's minimum.
    for (int column = 0; column < m_listValues->columnCount(); ++column)
        total += m_listValues->columnWidth(column);
    // The dialog is resized only when the needed width changes, so cursor moves that leave the
    // names alone cause no resize.
    if (m_listValues->minimumWidth() != total) {
        m_listValues->setMinimumWidth(total);
        adjustSize();
    }
}

void CCursorReadoutDlg::AddRow(const QStringList& cells)
{
    const int row = m_listValues->rowCount();
    m_listValues->insertRow(row);
    // Cells beyond the column count are dropped, and missing cells leave empty slots, so a row may
    // be longer or shorter than the header.
    for (int column = 0; column < cells.size() && column < m_listValues->columnCount(); ++column) {
        auto* item = new QTableWidgetItem(cells[column]);
        item->setTextAlignment(column == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        m_listValues->setItem(row, column, item);
    }
}

void CCursorReadoutDlg::RefreshVertical()
{
    m_listValues->setRowCount(0);
    int a = 0;
    int b = 0;
    ChartCursorIndices(a, b);
    // Negative indexes mean there are no time cursors, which leaves the table empty.
    if (a < 0 || b < 0)
        return;
    // In the time row each index is multiplied by the milliseconds per point. For example, 0.125
    // ms with A = 40 and B = 200 gives 5.000, 25.000 and 20.000, with no statistics.
    const double t = ChartMsPerPoint();
    AddRow({TimeRowLabel(), Number(t * a), Number(t * b),
            Number(t * (b - a)), kNoValue, kNoValue, kNoValue});
    // The range functions get the cursors in ascending order, whichever of A and B lies to the
    // left.
    const int lo = std::min(a, b);
    const int hi = std::max(a, b);
    for (int i = 0; i < ChartChannelCount(); ++i) {
        const CChannelBuffer& channel = ChartChannel(i);
        // Channels without samples get no row.
        if (channel.GetCount() <= 0)
            continue;
        // A channel shorter than the recording has no value past its end: the
        // cursors may stand there (they reach the longest channel's end), and
        // its figures are those of the samples it has.
        const std::optional<double> valueA = channel.Sample(a);
        const std::optional<double> valueB = channel.Sample(b);
        // A difference exists only when both cursors fall on samples.
        const std::optional<double> difference =
            valueA && valueB ? std::optional<double>(*valueB - *valueA) : std::nullopt;
        AddRow({channel.m_strName, Number(valueA), Number(valueB), Number(difference),
                Number(channel.GetRmsInRange(lo, hi)), Number(channel.GetMinInRange(lo, hi)),
                Number(channel.GetMaxInRange(lo, hi))});
    }
}

void CCursorReadoutDlg::RefreshHorizontal()
{
    m_listValues->setRowCount(0);
    for (int i = 0; i < ChartChannelCount(); ++i) {
        const CChannelBuffer& channel = ChartChannel(i);
        if (channel.GetCount() <= 0)
            continue;
        double a = 0.0;
        double b = 0.0;
        // In value mode the chart supplies each channel's cursor values, and the difference is B
        // minus A.
        ChartCursorValues(i, a, b);
        AddRow({channel.m_strName, Number(a), Number(b), Number(b - a)});
    }
}

void CCursorReadoutDlg::done(int result)
{
    // The chart leaves cursor mode before the window hides and is redrawn without cursors
    // afterwards. Closed goes out last, so the view releases its button after everything else.
    SetChartCursorMode(kModeNone);
    QDialog::done(result);
    RedrawChart();
    emit Closed();
}
