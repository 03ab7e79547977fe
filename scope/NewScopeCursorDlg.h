#pragma once
#include <QDialog>

class CVScope;
class QCheckBox;
class QRadioButton;
class QTableWidget;

// The cursor read-out of the new oscilloscope: it switches the chart between
// time cursors, value cursors and none, and lists the time and every
// channel's values at cursors A and B with their difference; between time
// cursors also each channel's RMS, minimum and maximum. Modeless; the view
// keeps the object and opens its window again on its command. Closing it
// takes the cursors off the chart.
class CNewScopeCursorDlg : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 185,
        IDC_VERTICAL = 1053,
        IDC_HORIZONTAL = 1054,
        IDC_LIST = 1055,
        IDC_LOCK = 1056,
    };

    CNewScopeCursorDlg(CVScope* chart, QWidget* view);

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

private:
    void SetColumns(bool vertical);
    void RefreshVertical();
    void RefreshHorizontal();
    void AddRow(const QStringList& cells);

    CVScope* m_pChart;
};
