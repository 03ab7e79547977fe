#pragma once
#include "scope/CursorReadoutDlg.h"

class CVirtualScope;

// The cursor read-out of the old oscilloscope on its chart CVirtualScope:
// three channels, the chart's cursor mode set directly, and the texts the
// window was designed with in every language (only the time row's label is
// looked up).
class CScopeCursorDlg : public CCursorReadoutDlg {
public:
    enum { IDD = 133 };

    CScopeCursorDlg(CVirtualScope* chart, QWidget* view);

protected:
    void SetChartCursorMode(int mode) override;
    void RedrawChart() override;
    bool ChartCursorLock() const override;
    void SetChartCursorLock(bool locked) override;
    void ChartCursorIndices(int& a, int& b) const override;
    void ChartCursorValues(int channel, double& a, double& b) const override;
    double ChartMsPerPoint() const override;
    int ChartChannelCount() const override;
    const CChannelBuffer& ChartChannel(int channel) const override;
    QString TimeRowLabel() const override;

private:
    CVirtualScope* m_pChart;
};
