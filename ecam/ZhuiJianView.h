#pragma once
#include "ecam/ShearView.h"
#include "ecam/engine/ShearCam.h"

// The chasing-shear designer's view (form 212): a carriage that travels with
// the running material over a limited stroke, cuts while it is synchronous,
// and returns (at a high speed of its own, when the drive is set so). Its cam
// runs over one cut length of material (master, mm) and the carriage's
// position (slave, mm), from the machine and order settings in the parameter
// table, read from the drive at opening.
class CZhuiJianView : public CShearView {
    Q_OBJECT
public:
    enum {
        IDD = 212,
        IDC_PICTURE = 1331,
        IDC_CURVE_STATIC = 1332,
        IDC_REFRESH = 1375,
    };
    enum HotSpot { kOrderSpot = 1, kWheelSpot = 2, kMarkSpot = 3, kMachineSpot = 4 };

    explicit CZhuiJianView(QWidget* parent = nullptr);
    ~CZhuiJianView() override;

    void LoadCamInputs() override;
    bool CheckCamFeasible() override;
    void ComputeCam() override;
    // H1502, H1503 and H1500 (x 0.001 mm) from the table; an absent code leaves its argument.
    void ReadGearRatio(double& numerator, double& denominator, double& lead) const;

    // The inputs as LoadCamInputs left them (and m_dLineSpeed).
    double m_dCutTime = 0.0;      // ms
    double m_dStroke = 0.0;       // mm
    double m_dSyncRatio = 0.0;    // share of the stroke
    double m_dCutLength = 0.0;    // mm
    double m_dSwitchCoef = 0.0;
    int m_bUseCutTime = 1;        // H1509 = 0: the cut time sets the synchronous length
    int m_nReturnMode = 0;        // 1: high-speed return
    int m_nReturnSpeed = 0;       // rpm
    int m_nReturnRamp = 0;        // ms for 1000 rpm

protected:
    bool OpenSettings(int id) override;
    void RegisterHotSpots() override;
    int PictureOf(const QString& language) const override;
    QStringList DriveInputCodes() const override;

private:
    shearcam::ChasingShear Shear() const;
    shearcam::DriveTrain Train() const;
};
