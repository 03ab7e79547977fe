/*
 * Connects the shared cursor read-out dialog to the old oscilloscope's chart. Each override reads
 * or writes the chart's cursor fields and channel buffers directly. The calls that change what the
 * chart shows (mode, redraw) ask it to repaint, while the lock only changes the flag.
 */
#include "oldscope/ScopeCursorDlg.h"

#include "oldscope/VirtualScope.h"
#include "shell/core/LangText.h"

CScopeCursorDlg::CScopeCursorDlg(CVirtualScope* chart, QWidget* view)
    : CCursorReadoutDlg(view)
    , m_pChart(chart)
{
}

void CScopeCursorDlg::SetChartCursorMode(int mode)
{
    // The cursors keep their places; the chart shows the new mode at once.
    m_pChart->m_nCursorMode = mode;
    m_pChart->Redraw();
}

void CScopeCursorDlg::RedrawChart()
{
    m_pChart->Redraw();
}

bool CScopeCursorDlg::ChartCursorLock() const
{
    return m_pChart->m_bCursorLock != 0;
}

void CScopeCursorDlg::SetChartCursorLock(bool locked)
{
    // Stored as 1 or 0, and ChartCursorLock reads any nonzero value as locked.
    m_pChart->m_bCursorLock = locked ? 1 : 0;
}

void CScopeCursorDlg::ChartCursorIndices(int& a, int& b) const
{
    m_pChart->GetCursorIndices(a, b);
}

void CScopeCursorDlg::ChartCursorValues(int channel, double& a, double& b) const
{
    m_pChart->GetCursorValues(channel, a, b);
}

double CScopeCursorDlg::ChartMsPerPoint() const
{
    return m_pChart->m_dTimePerPoint;
}

int CScopeCursorDlg::ChartChannelCount() const
{
    // Fixed at three, although the chart itself draws up to four buffers; the read-out lists only
    // the first three.
    return 3;
}

const CChannelBuffer& CScopeCursorDlg::ChartChannel(int channel) const
{
    // channel is used as an index without a check, so callers keep it below ChartChannelCount().
    return m_pChart->m_chan[channel];
}

QString CScopeCursorDlg::TimeRowLabel() const
{
    return GetLangString(QStringLiteral("IDS_ScopeCursorDlg_1"));
}
