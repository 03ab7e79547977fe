#pragma once
#include "drive/UVBalanceProcedure.h"

#include <QDialog>

class CSysParam;
class QLabel;
class QPushButton;

// The UV phase-current balance calibration (behind the user login). The
// calibrate button runs the procedure on a worker: run-state and ready
// checks, unlock, two balance commands 2 s apart, and the resulting ratio,
// judged in the instruction field. The dialog takes no input meanwhile.
class CUVBalanceDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 193, IDC_CALIBRATE = 1, IDC_CLOSE = 2, IDC_INSTRUCTION = 1284 };
    // The window's own messages of the run-state check (IDS_UVBalanceDlg_13 to _20).
    static constexpr RunStateMessages kRunStateMessages{"UVBalanceDlg", 13};

    explicit CUVBalanceDlg(QWidget* parent = nullptr);
    ~CUVBalanceDlg() override;

    QLabel* m_stcInstruction = nullptr;
    QPushButton* m_btnCalibrate = nullptr;
    QPushButton* m_btnClose = nullptr;
    CUVBalanceProcedure& Procedure() { return m_procedure; }

    // Button 1.
    void OnOK();

public slots:
    void reject() override;

protected:
    bool OnInitDialog();
    void showEvent(QShowEvent* event) override;

private:
    void SetBusy(bool busy);
    void OnEnded(CUVBalanceProcedure::Result result);

    CSysParam& m_sys;
    CUVBalanceProcedure m_procedure;
    bool m_bInitDone = false;
};
