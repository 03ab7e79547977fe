#pragma once
#include "drive/CalibrationProcedures.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// Encoder sampling calibration (opened from the new-drive motor parameter
// dialog). Start runs the drive's calibration; a progress bar replaces the
// hint for about 7 s, then a message tells the outcome. A drive that answers
// neither "succeeded" nor "failed" leaves Start disabled for the rest of the
// dialog's life. The procedure runs on a worker; the dialog takes no input
// meanwhile.
class CMtCorrectDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 254, IDC_PROGRESS = 1617, IDC_HINT = 1704, IDC_START = 1, IDC_CANCEL = 2 };

    explicit CMtCorrectDlg(QWidget* parent = nullptr);
    ~CMtCorrectDlg() override;

    QLabel* m_stcHint = nullptr;
    QProgressBar* m_ctlProgress = nullptr;
    QPushButton* m_btnStart = nullptr;
    QPushButton* m_btnCancel = nullptr;
    CEncoderCalibrationProcedure& Procedure() { return m_procedure; }

    // The Start button.
    void OnOK();

public slots:
    void reject() override;

protected:
    bool OnInitDialog();
    void showEvent(QShowEvent* event) override;

private:
    void ShowBar(bool bar);
    void OnEnded(CEncoderCalibrationProcedure::Result result);

    CEncoderCalibrationProcedure m_procedure;
    bool m_bInitDone = false;
};
