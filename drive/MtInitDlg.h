#pragma once
#include "drive/CalibrationProcedures.h"
#include "drive/ProcedureDlg.h"

class CSysParam;

// Electrical-angle initialisation of the motor (opened from the motor
// parameter dialogs). Start runs the drive's procedure and keeps the dialog
// open for another try; the hint gives way to a progress bar while the drive
// works (about 15 s) and shows the outcome afterwards. The procedure runs on
// a worker; the dialog takes no input meanwhile, as the drive does not stop
// once started.
class CMtInitDlg : public CProcedureDlg {
    Q_OBJECT
public:
    enum { IDD = 192, IDC_PROGRESS = 1281, IDC_HINT = 1282, IDC_START = 1, IDC_CANCEL = 2 };

    // faultCheck: read the drive's pending fault code first and refuse while
    // one is present or it cannot be read (new-generation drives).
    explicit CMtInitDlg(QWidget* parent = nullptr, bool faultCheck = false);
    ~CMtInitDlg() override;

    CAngleInitProcedure& Procedure() { return m_procedure; }

    // The Start button.
    void OnOK();

public slots:
    void reject() override;

private:
    void SetBusy(bool busy);
    void OnEnded(CAngleInitProcedure::Result result);

    CSysParam& m_sys;
    CAngleInitProcedure m_procedure;
};
