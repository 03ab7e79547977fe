/*
 * Sets up the shared motor parameter dialog for old-generation drives: message keys under the
 * prefix MtDlg, the toolbar, the old row table and the initial model 14005. It also opens
 * CMtInitDlg for the electrical-angle initialisation.
 */
#include "drive/MtDlg.h"

#include "drive/MtInitDlg.h"

namespace {

const CMotorParamDlg::Keys kKeys = [] {
    // Value-initialised, so any key not assigned below stays 0. Each number is the n of
    // IDS_MtDlg_n.
    CMotorParamDlg::Keys k{};
    k.prefix = "MtDlg";
    k.firstColumn = 25;
    k.openFilter = 32;
    k.openTitle = 33;
    k.saveFilter = 34;
    k.saveTitle = 35;
    k.headerLabel = 58;
    k.readNotConnected = 36;
    k.readCommandFailed = 38;
    k.readNotDone = 38;  // not used: old drives report no end
    k.readRowFailed = 40;
    k.readNothing = 42;
    k.readDone = 44;
    k.writeNotConnected = 46;
    k.writeRowFailed = 48;
    k.writeNothing = 50;
    k.writeModelFailed = 52;
    k.writeCommandFailed = 54;
    k.writeNotDoneText = 54;  // not used
    k.writeNotDoneCaption = 55;
    k.writeDone = 56;
    k.readUnconfirmed = 82;
    k.writeUnconfirmed = 83;
    k.unlockFailed = 67;
    k.missingCode = 0;
    k.fileUnreadable = 68;
    k.fileUnwritable = 70;
    k.valuesRejected = 72;
    k.headerRejected = 74;
    k.otherGeneration = 78;
    k.misnamed = 80;
    k.optionCell = 76;
    return k;
}();

constexpr CMotorParamDlg::ToolButton kTools[] = {
    {CMotorParamDlg::ID_FILE_OPEN, 172, 59}, {CMotorParamDlg::ID_FILE_SAVE, 173, 60},
    {CMotorParamDlg::ID_READ, 171, 61},      {CMotorParamDlg::ID_WRITE, 170, 62},
    {CMotorParamDlg::ID_ANGLE_INIT, 189, 63}, {CMotorParamDlg::ID_JOG, 190, 0},
    {CMotorParamDlg::ID_UV_BALANCE, 194, 64}, {CMotorParamDlg::ID_CLOSE, 191, 65},
};

}  // namespace

CMtDlg::CMtDlg(QWidget* parent)
    : CMotorParamDlg(IDD, kKeys, OldDriveMotorRows(), kTools, kInitialMotorModel, false, parent)
{
}

void CMtDlg::OnElectricalAngleInit()
{
    // The dialog is modal: exec returns only after it closes, and its result is not used.
    CMtInitDlg dialog(this);
    dialog.exec();
}
