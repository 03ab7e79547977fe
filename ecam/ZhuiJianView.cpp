/*
 * Sets up the chasing-shear designer on the shared shear view. The traits table gives the base its
 * control ids, the picture's speed box and its message keys, and this file supplies what is
 * particular to the chasing shear. Four hot spots on a language-specific picture open the settings
 * dialogs. LoadCamInputs copies the parameter table's chasing values into the members. Shear and
 * Train rebuild the engine's inputs from those members and the table's drive train.
 * CheckCamFeasible turns the engine's verdict into a message, and ComputeCam charts position and
 * velocity from the same inputs.
 */
#include "ecam/ZhuiJianView.h"

#include "ecam/ShearSettingsDlg.h"
#include "platform/HotSpotImage.h"
#include "shell/core/LangText.h"
#include "shell/core/VelmoraApp.h"

namespace {

const ShearViewTraits kTraits{
    CZhuiJianView::IDD,
    CZhuiJianView::IDC_PICTURE,
    CZhuiJianView::IDC_CURVE_STATIC,
    CZhuiJianView::IDC_REFRESH,
    QRect(QPoint(433, 27), QPoint(511, 47)),  // the picture's simulation speed box
    "ZhuiJianView",
    1,   // speed edit empty
    3,   // speed not a number
    7,   // simulation while not connected
    11,  // run state
    9,   // menu: hide the cursor
    10,  // menu: show the cursor
    47,  // no cam from these settings
    49,  // line speed beyond H1306
};

// The feasibility messages (text n, caption n + 1).
constexpr int kCutShorterKey = 41;
constexpr int kStrokeKey = 43;
constexpr int kReturnKey = 45;

// Takes exclusive right and bottom edges and turns them into QRect's inclusive ones: Spot(89, 26,
// 187, 49) spans (89, 26) to (186, 48), which is 98 by 23 pixels.
QRect Spot(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

}  // namespace

CZhuiJianView::CZhuiJianView(QWidget* parent)
    : CShearView(kTraits, parent)
{
    setObjectName(QStringLiteral("ZhuiJianView"));
    CreateControls();
}

CZhuiJianView::~CZhuiJianView()
{
    // Stops the view's drive work while its members still exist; the frame's destructor calls it
    // too.
    StopDriveWork();
}

// Simplified and traditional Chinese each have their own picture; every other language falls back
// to the last one.
int CZhuiJianView::PictureOf(const QString& language) const
{
    if (language == QLatin1String("ChineseS"))
        return 213;
    if (language == QLatin1String("ChineseT"))
        return 227;
    return 275;
}

void CZhuiJianView::RegisterHotSpots()
{
    m_picture->AddHotSpot(kOrderSpot, Spot(89, 26, 187, 49));
    m_picture->AddHotSpot(kWheelSpot, Spot(18, 88, 116, 112));
    m_picture->AddHotSpot(kMarkSpot, Spot(212, 122, 309, 145));
    m_picture->AddHotSpot(kMachineSpot, Spot(308, 321, 406, 345));
}

// True for each of the four hot spots, whatever the dialog's outcome; any other id opens nothing
// and returns false.
bool CZhuiJianView::OpenSettings(int id)
{
    switch (id) {
    case kOrderSpot: {
        CFJOrderDlg dialog(this);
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
    case kMachineSpot: {
        CZhuiJianMacSet dialog(this);
        RunSettingsDialog(dialog);
        return true;
    }
    default: return false;
    }
}

QStringList CZhuiJianView::DriveInputCodes() const
{
    return shearinputs::ChasingDriveCodes();
}

void CZhuiJianView::LoadCamInputs()
{
    // Starts from the current members, and the table's values are loaded over them. Every field is
    // then copied back, the flag as 1 or 0, so Shear() reads it as the same bool.
    shearcam::ChasingShear s = Shear();
    shearinputs::LoadChasing(theApp.m_SysParam.m_arrParams, &s);
    m_dCutTime = s.cutTime;
    m_dStroke = s.stroke;
    m_dSyncRatio = s.syncRatio;
    m_dLineSpeed = s.lineSpeed;
    m_dCutLength = s.cutLength;
    m_dSwitchCoef = s.switchCoef;
    m_bUseCutTime = s.useCutTime ? 1 : 0;
    m_nReturnMode = s.returnMode;
    m_nReturnSpeed = s.returnSpeed;
    m_nReturnRamp = s.returnRamp;
}

shearcam::ChasingShear CZhuiJianView::Shear() const
{
    shearcam::ChasingShear s;
    s.cutTime = m_dCutTime;
    s.stroke = m_dStroke;
    s.syncRatio = m_dSyncRatio;
    s.lineSpeed = m_dLineSpeed;
    s.cutLength = m_dCutLength;
    s.switchCoef = m_dSwitchCoef;
    s.useCutTime = m_bUseCutTime == 1;
    s.returnMode = m_nReturnMode;
    s.returnSpeed = m_nReturnSpeed;
    s.returnRamp = m_nReturnRamp;
    return s;
}

shearcam::DriveTrain CZhuiJianView::Train() const
{
    shearcam::DriveTrain train;  // lead 50 mm, gear 1:1 unless the table says otherwise
    ReadGearRatio(train.numerator, train.denominator, train.lead);
    return train;
}

void CZhuiJianView::ReadGearRatio(double& numerator, double& denominator, double& lead) const
{
    // The incoming arguments seed the train, so Train() passes its own defaults in and they
    // survive for any code the table lacks.
    shearcam::DriveTrain train{lead, numerator, denominator};
    shearinputs::ReadChasingDriveTrain(theApp.m_SysParam.m_arrParams, &train);
    lead = train.lead;
    numerator = train.numerator;
    denominator = train.denominator;
}

bool CZhuiJianView::CheckCamFeasible()
{
    // Each refusal shows one message and returns false. Only the return check adds a figure: the
    // value the engine reports as needed. Any verdict not listed falls to the traits' no-cam
    // message.
    const shearcam::ChasingVerdict verdict = shearcam::Check(Shear(), Train());
    switch (verdict.check) {
    case shearcam::ChasingCheck::Feasible: return true;
    case shearcam::ChasingCheck::CutShorterThanSync: Message(kCutShorterKey); return false;
    case shearcam::ChasingCheck::StrokeTooShortForCut: Message(kStrokeKey); return false;
    case shearcam::ChasingCheck::ReturnNeedsLongerCut:
        Message(kReturnKey, LangFormat("IDS_ZhuiJianView_45", verdict.needed));
        return false;
    default: Message(Traits().camUndefinedKey); return false;
    }
}

void CZhuiJianView::ComputeCam()
{
    // One Train() serves both the chart and the velocity scale, so both come from a single read of
    // the table.
    const shearcam::DriveTrain train = Train();
    const shearcam::ChartCurves chart = shearcam::Chart(Shear(), train);
    ShowCurves(chart.position, chart.velocity, shearcam::VelocityScale(train));
}
