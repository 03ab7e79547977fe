#pragma once
#include "drive/MotorParamDlg.h"

// The bus-type motor parameters of a new-generation drive (behind the user
// login): 31 rows, a code the parameter table lacks reported and left out.
// Before each read and write the drive is unlocked; after its load and store
// commands the drive reports in 0x0D04 when it is done. The motor model code
// is only carried by the files. The toolbar adds the encoder calibration, and
// the electrical-angle initialisation is refused while the drive holds a fault.
class CNewMtDlg : public CMotorParamDlg {
    Q_OBJECT
public:
    enum { IDD = 222 };
    static constexpr int kInitialMotorModel = 14000;

    explicit CNewMtDlg(QWidget* parent = nullptr);

    void OnElectricalAngleInit() override;
    void OnEncoderCalibration();

protected:
    void RunCommand(int id) override;
    void OnOwnJobEnded(CMotorParamController::Result result) override;
};
