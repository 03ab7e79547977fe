#include "drive/NewMtDlg.h"

#include "drive/MtCorrectDlg.h"
#include "drive/MtInitDlg.h"
#include "platform/UserPrompt.h"
#include "shell/core/LangText.h"

namespace {

constexpr int kNotConnected = 44;

const CMotorParamDlg::Keys kKeys = [] {
    CMotorParamDlg::Keys k{};
    k.prefix = "NewMtDlg";
    k.firstColumn = 33;
    k.openFilter = 40;
    k.openTitle = 41;
    k.saveFilter = 42;
    k.saveTitle = 43;
    k.headerLabel = 68;
    k.readNotConnected = kNotConnected;
    k.readCommandFailed = 46;
    k.readNotDone = 50;
    k.readRowFailed = 52;
    k.readNothing = 54;
    k.readDone = 56;
    k.writeNotConnected = 58;
    k.writeRowFailed = 60;
    k.writeNothing = 62;
    k.writeModelFailed = 60;  // not used: new drives take no model code
    k.writeCommandFailed = 64;
    k.writeNotDoneText = 60;
    k.writeNotDoneCaption = 51;
    k.writeDone = 66;
    k.readUnconfirmed = 98;
    k.writeUnconfirmed = 99;
    k.unlockFailed = 0;
    k.missingCode = 80;
    k.fileUnreadable = 84;
    k.fileUnwritable = 86;
    k.valuesRejected = 88;
    k.headerRejected = 90;
    k.otherGeneration = 94;
    k.misnamed = 96;
    k.optionCell = 92;
    return k;
}();

constexpr CMotorParamDlg::ToolButton kTools[] = {
    {CMotorParamDlg::ID_FILE_OPEN, 172, 1},    {CMotorParamDlg::ID_FILE_SAVE, 173, 2},
    {CMotorParamDlg::ID_READ, 171, 3},         {CMotorParamDlg::ID_WRITE, 170, 4},
    {CMotorParamDlg::ID_ANGLE_INIT, 189, 5},   {CMotorParamDlg::ID_ENCODER_CAL, 255, 74},
    {CMotorParamDlg::ID_NEW_JOG, 221, 0},      {CMotorParamDlg::ID_UV_BALANCE, 194, 6},
    {CMotorParamDlg::ID_CLOSE, 191, 7},
};

}  // namespace

CNewMtDlg::CNewMtDlg(QWidget* parent)
    : CMotorParamDlg(IDD, kKeys, NewDriveMotorRows(), kTools, kInitialMotorModel, true, parent)
{
}

void CNewMtDlg::RunCommand(int id)
{
    if (id == ID_ENCODER_CAL)
        OnEncoderCalibration();
    else
        CMotorParamDlg::RunCommand(id);
}

void CNewMtDlg::OnElectricalAngleInit()
{
    if (Controller().IsBusy())
        return;
    if (!IsConnected()) {
        ShowPair(kNotConnected, prompt::MB_OK | prompt::MB_ICONINFORMATION);
        return;
    }
    // The fault code is read on the worker; the dialog opens when it is clear.
    if (Controller().StartFaultCheck())
        SetBusy(true);
}

void CNewMtDlg::OnOwnJobEnded(CMotorParamController::Result result)
{
    using R = CMotorParamController::Result;
    switch (result) {
    case R::Done:
    case R::FaultUnreadable: {
        // Only a fault the drive reports keeps the dialog shut. The dialog reads
        // the code again at every start and refuses while it is present or
        // cannot be read: a fault may come meanwhile.
        CMtInitDlg dialog(this, true);
        dialog.exec();
        break;
    }
    case R::FaultPending:
        prompt::MessageBox(LangFormat("IDS_NewMtDlg_75", Controller().FaultCode()), QString(), prompt::MB_OK, this);
        break;
    default: break;
    }
}

void CNewMtDlg::OnEncoderCalibration()
{
    if (!IsConnected()) {
        ShowPair(kNotConnected, prompt::MB_OK | prompt::MB_ICONINFORMATION);
        return;
    }
    CMtCorrectDlg dialog(this);
    dialog.exec();
}
