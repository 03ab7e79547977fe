#pragma once
#include <QDialog>
#include <QString>

class CChannelBuffer;
class QCheckBox;
class QRadioButton;
class QTableWidget;

// The cursor read-out of both oscilloscopes: it switches its chart between
// time cursors, value cursors and none, and lists the time and every
// channel's values at cursors A and B with their difference; between time
// cursors also each channel's RMS, minimum and maximum. Modeless; the view
// keeps the object and opens its window again on its command. Closing it
// takes the cursors off the chart.
//
// Each oscilloscope's read-out (CScopeCursorDlg, CNewScopeCursorDlg) derives
// from it and reaches its chart through the operations below, which keeps the
// list logic testable on a stand-in chart.
class CCursorReadoutDlg : public QDialog {
    Q_OBJECT
public:
    enum {
        IDC_VERTICAL = 1053,
        IDC_HORIZONTAL = 1054,
        IDC_LIST = 1055,
        IDC_LOCK = 1056,
    };
    // The chart's cursor modes.
    enum { kModeNone = 0, kModeVertical = 1, kModeHorizontal = 2 };

    explicit CCursorReadoutDlg(QWidget* view);

    QRadioButton* m_radioVertical = nullptr;
    QRadioButton* m_radioHorizontal = nullptr;
    QTableWidget* m_listValues = nullptr;
    QCheckBox* m_checkLock = nullptr;

    void OnVertical();
    void OnHorizontal();
    void OnLock();
    // The chart's cursors moved (or its window changed): the list follows.
    void OnCursorRefresh();

signals:
    // The window closed; the view releases its cursor button.
    void Closed();

public slots:
    // Enter does nothing; Esc and the close box close the window.
    void accept() override {}
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

    // --- the chart, as each oscilloscope's read-out reaches it ---------------------------
    // Puts the chart's cursors into a mode (kMode...) and shows them.
    virtual void SetChartCursorMode(int mode) = 0;
    virtual void RedrawChart() = 0;
    virtual bool ChartCursorLock() const = 0;
    virtual void SetChartCursorLock(bool locked) = 0;
    // The sample indexes under time cursors A and B (negative: no cursors).
    virtual void ChartCursorIndices(int& a, int& b) const = 0;
    // A channel's values at value cursors A and B.
    virtual void ChartCursorValues(int channel, double& a, double& b) const = 0;
    virtual double ChartMsPerPoint() const = 0;
    virtual int ChartChannelCount() const = 0;
    virtual const CChannelBuffer& ChartChannel(int channel) const = 0;
    // The label of the time row.
    virtual QString TimeRowLabel() const = 0;
    // At every opening, before the first list: the window's texts.
    virtual void TranslateTexts() {}

private:
    void SetColumns(bool vertical);
    void RefreshVertical();
    void RefreshHorizontal();
    void AddRow(const QStringList& cells);
};
