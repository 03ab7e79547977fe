/*
 * Adapts the generic cursor read-out dialog to the CVScope chart. Each override either forwards to
 * a chart method or reads or writes a chart member directly. The chart's lock flag is an int, and
 * it is converted to and from bool in both directions.
 */
#include "scope/NewScopeCursorDlg.h"

#include "scope/VScope.h"
#include "shell/core/LangText.h"

#include <iterator>

CNewScopeCursorDlg::CNewScopeCursorDlg(CVScope* chart, QWidget* view)
    : CCursorReadoutDlg(view)
    , m_pChart(chart)
{
}

void CNewScopeCursorDlg::SetChartCursorMode(int mode)
{
    // The chart puts the cursors at their start positions for the new mode.
    m_pChart->SetCursorMode(mode);
    m_pChart->Redraw();
}

void CNewScopeCursorDlg::RedrawChart()
{
    m_pChart->Redraw();
}

bool CNewScopeCursorDlg::ChartCursorLock() const
{
    return m_pChart->m_bLockCursors != 0;
}

void CNewScopeCursorDlg::SetChartCursorLock(bool locked)
{
    m_pChart->m_bLockCursors = locked ? 1 : 0;
}

void CNewScopeCursorDlg::ChartCursorIndices(int& a, int& b) const
{
    m_pChart->GetCursorIndices(a, b);
}

void CNewScopeCursorDlg::ChartCursorValues(int channel, double& a, double& b) const
{
    m_pChart->GetCursorValues(channel, a, b);
}

double CNewScopeCursorDlg::ChartMsPerPoint() const
{
    return m_pChart->m_dMsPerPoint;
}

int CNewScopeCursorDlg::ChartChannelCount() const
{
    // The count is the size of the chart's m_Channel array, so ChartChannel expects indices from 0
    // up to that size minus one.
    return int(std::size(m_pChart->m_Channel));
}

const CChannelBuffer& CNewScopeCursorDlg::ChartChannel(int channel) const
{
    return m_pChart->m_Channel[channel];
}

QString CNewScopeCursorDlg::TimeRowLabel() const
{
    return GetLangString(QStringLiteral("IDS_NewScopeCursorDlg_1"));
}

void CNewScopeCursorDlg::TranslateTexts()
{
    TranslateDialog(this, IDD);
}
