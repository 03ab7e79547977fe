#pragma once
#include "ecam/ShearView.h"
#include "ecam/engine/ShearCam.h"

// The flying-shear designer's view (form 204): a rotary knife cutting running
// material. Its cam runs over one order length of material (master, mm) and
// one knife pitch of cutter arc (slave, mm), from the cutter and order
// settings in the parameter table, read from the drive at opening.
class CFeiJianView : public CShearView {
    Q_OBJECT
public:
    enum {
        IDD = 204,
        IDC_PICTURE = 1287,
        IDC_CURVE_STATIC = 1288,
        IDC_REFRESH = 1374,
    };
    // The picture's hot spots.
    enum HotSpot { kOrderSpot = 1, kIoSpot = 2, kWheelSpot = 3, kMarkSpot = 4, kCutterSpot = 5 };

    explicit CFeiJianView(QWidget* parent = nullptr);
    ~CFeiJianView() override;

    void LoadCamInputs() override;
    bool CheckCamFeasible() override;
    void ComputeCam() override;
    // H1402 and H1403 from the table; an absent code leaves its argument.
    void ReadGearRatio(double& numerator, double& denominator) const;

    // The inputs as LoadCamInputs left them (and m_dLineSpeed).
    double m_dCircumference = 0.0;  // mm
    double m_dOrderLength = 0.0;    // mm
    double m_dSyncAngle = 0.0;      // degrees
    unsigned m_nKnives = 0;
    double m_dWaitAngle = 0.0;      // degrees

protected:
    bool OpenSettings(int id) override;
    void RegisterHotSpots() override;
    int PictureOf(const QString& language) const override;
    QStringList DriveInputCodes() const override;

private:
    shearcam::FlyingShear Shear() const;
};
