/*
 * Supplies the flying shear's specifics to CShearView: its ids, message keys, picture per language
 * and the hot spots that open the settings dialogs. LoadCamInputs copies the cut settings from the
 * parameter table into the members, and Shear packs them into a shearcam::FlyingShear.
 * CheckCamFeasible and ComputeCam each read the gear ratio from the table again, defaulting to
 * 1/1. The feasibility check picks the message shown, and ComputeCam hands the chart's curves and
 * velocity scale to ShowCurves.
 */
#include "ecam/FeiJianView.h"

#include "ecam/FJIOputDlg.h"
#include "ecam/ShearSettingsDlg.h"
#include "platform/HotSpotImage.h"
#include "shell/core/VelmoraApp.h"

namespace {

// Handed to the base class: the form and control ids, the picture's speed box, the text name and
// the message keys.
const ShearViewTraits kTraits{
    CFeiJianView::IDD,
    CFeiJianView::IDC_PICTURE,
    CFeiJianView::IDC_CURVE_STATIC,
    CFeiJianView::IDC_REFRESH,
    QRect(QPoint(394, 46), QPoint(471, 68)),  // the picture's simulation speed box
    "FeiJianView",
    1,   // speed edit empty
    3,   // speed not a number
    11,  // simulation while not connected
    15,  // run state
    13,  // menu: hide the cursor
    14,  // menu: show the cursor
    48,  // no cam from these settings
    50,  // line speed beyond H1306
};

// Shown when the check finds the settings infeasible; other failures show camUndefinedKey (48).
constexpr int kInfeasibleKey = 46;

// Rectangles of the picture, (left, top) to (right, bottom) with the right
// and bottom edges outside.
QRect Spot(int left, int top, int right, int bottom)
{
    // For example, Spot(51, 42, 148, 66) covers x 51 to 147 and y 42 to 65, a box 97 by 24.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

}  // namespace

CFeiJianView::CFeiJianView(QWidget* parent)
    : CShearView(kTraits, parent)
{
    setObjectName(QStringLiteral("FeiJianView"));
    CreateControls();
}

CFeiJianView::~CFeiJianView()
{
    StopDriveWork();
}

int CFeiJianView::PictureOf(const QString& language) const
{
    // Any other language gets 0.
    if (language == QLatin1String("ChineseS"))
        return 205;
    if (language == QLatin1String("ChineseT"))
        return 226;
    if (language == QLatin1String("EnglishUS"))
        return 274;
    return 0;
}

void CFeiJianView::RegisterHotSpots()
{
    // Hot spot 2 (the I/O assignment) has its dialog but no place in the picture.
    m_picture->AddHotSpot(kOrderSpot, Spot(51, 42, 148, 66));
    m_picture->AddHotSpot(kWheelSpot, Spot(11, 240, 107, 264));
    m_picture->AddHotSpot(kMarkSpot, Spot(263, 241, 359, 265));
    m_picture->AddHotSpot(kCutterSpot, Spot(492, 213, 587, 237));
}

// True for each of the five hot spots, false for any other id. The order and cutter dialogs get
// this view as their parent; the others get none.
bool CFeiJianView::OpenSettings(int id)
{
    switch (id) {
    case kOrderSpot: {
        CFJOrderDlg dialog(this);
        RunSettingsDialog(dialog);
        return true;
    }
    case kIoSpot: {
        CFJIOputDlg dialog(nullptr);
        RunSettingsDialog(dialog);
        return true;
    }
    case kWheelSpot: {
        CFJcclsetDlg dialog(nullptr);
        RunSettingsDialog(dialog);
        return true;
    }
    case kMarkSpot: {
        CFJsbjsetDlg dialog(nullptr);
        RunSettingsDialog(dialog);
        return true;
    }
    case kCutterSpot: {
        CFJcdsetDlg dialog(this);
        RunSettingsDialog(dialog);
        return true;
    }
    default: return false;
    }
}

QStringList CFeiJianView::DriveInputCodes() const
{
    return shearinputs::FlyingDriveCodes();
}

void CFeiJianView::LoadCamInputs()
{
    // Starts from the current members, so any field that LoadFlying leaves keeps its value.
    shearcam::FlyingShear s = Shear();
    shearinputs::LoadFlying(theApp.m_SysParam.m_arrParams, &s);
    m_dLineSpeed = s.lineSpeed;
    m_dOrderLength = s.orderLength;
    m_dCircumference = s.circumference;
    m_dSyncAngle = s.syncAngle;
    m_dWaitAngle = s.waitAngle;
    m_nKnives = s.knives;
}

shearcam::FlyingShear CFeiJianView::Shear() const
{
    shearcam::FlyingShear s;
    s.circumference = m_dCircumference;
    s.orderLength = m_dOrderLength;
    s.syncAngle = m_dSyncAngle;
    s.lineSpeed = m_dLineSpeed;
    s.knives = m_nKnives;
    s.waitAngle = m_dWaitAngle;
    return s;
}

bool CFeiJianView::CheckCamFeasible()
{
    // These stay 1/1 when the table lacks H1402 or H1403.
    double numerator = 1.0;
    double denominator = 1.0;
    ReadGearRatio(numerator, denominator);
    // Any result other than Feasible or Infeasible shows camUndefinedKey.
    switch (shearcam::Check(Shear(), numerator, denominator)) {
    case shearcam::FlyingCheck::Feasible: return true;
    case shearcam::FlyingCheck::Infeasible: Message(kInfeasibleKey); return false;
    default: Message(Traits().camUndefinedKey); return false;
    }
}

void CFeiJianView::ReadGearRatio(double& numerator, double& denominator) const
{
    shearinputs::ReadFlyingGearRatio(theApp.m_SysParam.m_arrParams, &numerator, &denominator);
}

void CFeiJianView::ComputeCam()
{
    const shearcam::FlyingShear shear = Shear();
    // The curves depend on the shear alone; the gear ratio only sets the velocity scale.
    const shearcam::ChartCurves chart = shearcam::Chart(shear);
    double numerator = 1.0;
    double denominator = 1.0;
    ReadGearRatio(numerator, denominator);
    ShowCurves(chart.position, chart.velocity, shearcam::VelocityScale(shear, numerator, denominator));
}
