#pragma once
#include "drive/RealDataMonitor.h"

#include <QDialog>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QTimer;

// The modeless real-time data window: three monitored values side by side,
// each a large figure under its selector, refreshed once a second. Closing
// only hides it; its refresh goes on, and the same window shows again on the
// next command. A language switch rebuilds the lists (InitMonitorList) and
// translates it again.
class CDlgParamRealData : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 175,
        IDC_VALUE0 = 1170,
        IDC_VALUE1 = 1171,
        IDC_VALUE2 = 1179,
        IDC_FRAME0 = 1172,
        IDC_FRAME1 = 1173,
        IDC_FRAME2 = 1174,
        IDC_SELECT0 = 1176,
        IDC_SELECT1 = 1177,
        IDC_SELECT2 = 1178,
    };
    static constexpr int kRefreshMs = 1000;  // timer 1
    static constexpr int kSlots = CRealDataMonitor::kSlots;

    explicit CDlgParamRealData(QWidget* parent = nullptr);
    ~CDlgParamRealData() override;

    // Builds the lists from the parameter table and puts the default records
    // into the slots; true when all three were found, else a message and the
    // selectors stay empty.
    bool InitMonitorList();
    // Timer 1: one refresh of the three figures.
    void OnTimer();
    // A selector's choice (its item text) goes into its slot.
    void OnSelChange(int slot);

    std::array<QComboBox*, kSlots> m_cmbSelect{};
    std::array<QLabel*, kSlots> m_stcValue{};
    std::array<QGroupBox*, kSlots> m_grpFrame{};
    QTimer* m_pTimer = nullptr;
    CRealDataMonitor& Monitor() { return m_monitor; }

protected:
    bool OnInitDialog();

private:
    void OnValueRead(int slot, const QString& code, quint32 raw);

    CRealDataMonitor m_monitor;
};
