#pragma once
#include "drive/MotorParamDlg.h"

// The bus-type motor parameters of an old-generation drive: 25 rows of
// groups H00 and H01, read after the load command and written followed by the
// motor model code and the store command, each with a fixed wait. The drive is
// unlocked once, when the dialog opens. The toolbar opens the
// electrical-angle initialisation, the old drive's JOG dialog and the UV
// balance of the main frame.
class CMtDlg : public CMotorParamDlg {
    Q_OBJECT
public:
    enum { IDD = 188 };
    static constexpr int kInitialMotorModel = 14005;

    explicit CMtDlg(QWidget* parent = nullptr);

    void OnElectricalAngleInit() override;
};
