#pragma once
#include "drive/CalibrationProcedures.h"
#include "drive/ProcedureDlg.h"

// Encoder sampling calibration (opened from the new-drive motor parameter
// dialog). Start runs the drive's calibration; a progress bar replaces the
// hint for about 7 s, then a message tells the outcome. A drive that answers
// neither "succeeded" nor "failed" leaves Start disabled for the rest of the
// dialog's life. The procedure runs on a worker; the dialog takes no input
// meanwhile.
class CMtCorrectDlg : public CProcedureDlg {
    Q_OBJECT
public:
    enum { IDD = 254, IDC_PROGRESS = 1617, IDC_HINT = 1704, IDC_START = 1, IDC_CANCEL = 2 };

    explicit CMtCorrectDlg(QWidget* parent = nullptr);
    ~CMtCorrectDlg() override;

    CEncoderCalibrationProcedure& Procedure() { return m_procedure; }

    // The Start button.
    void OnOK();

public slots:
    void reject() override;

private:
    void OnEnded(CEncoderCalibrationProcedure::Result result);

    CEncoderCalibrationProcedure m_procedure;
};
