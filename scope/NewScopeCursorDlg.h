#pragma once
#include "scope/CursorReadoutDlg.h"

class CVScope;

// The cursor read-out of the new oscilloscope on its chart CVScope: four
// channels, the cursors back at their start positions at every change of
// mode, and the window's texts from the language files.
class CNewScopeCursorDlg : public CCursorReadoutDlg {
    Q_OBJECT
public:
    enum { IDD = 185 };

    CNewScopeCursorDlg(CVScope* chart, QWidget* view);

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
    void TranslateTexts() override;

private:
    CVScope* m_pChart;
};
