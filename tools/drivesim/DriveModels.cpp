#include "tools/drivesim/DriveModels.h"

#include "tools/drivesim/CamModel.h"
#include "tools/drivesim/ConfigModel.h"
#include "tools/drivesim/LinkRegisters.h"
#include "tools/drivesim/LinkSettings.h"
#include "tools/drivesim/MechanismModel.h"
#include "tools/drivesim/OldScopeModel.h"
#include "tools/drivesim/ScopeModel.h"
#include "tools/drivesim/ServiceModel.h"
#include "tools/drivesim/ShearModel.h"
#include "tools/drivesim/TestRunModel.h"
#include "tools/drivesim/TuningModel.h"

namespace drivesim {

void InstallDriveModels(DriveSimulator& sim)
{
    InstallLinkSettingHooks(sim);  // LinkSettings.cpp: a written H0C00, H0C02 or H0C03 moves the drive's line
    TuningModel::Install(sim);     // TuningModel.cpp: JOG, inertia identification, positioning, gain monitor
    TestRunModel::Install(sim);    // TestRunModel.cpp: the JOG-and-positioning test run, its keep-alive and status word
    ServiceModel::Install(sim);    // ServiceModel.cpp: run state, unlock, faults, monitors, calibrations, reset
    InstallCamModel(sim);          // CamModel.cpp: the cam function codes, PUU settings and cam table
    MechanismModel::Install(sim);  // MechanismModel.cpp: the frequency-response test (its samples into CaptureBuffer.cpp)
    OldScopeModel::Install(sim);   // OldScopeModel.cpp: the old generation's capture (set-up block, 50 data blocks)
    ConfigModel::Install(sim);     // ConfigModel.cpp: motor parameters and their command, the 50-pin terminals
    ScopeModel::Install(sim);      // ScopeModel.cpp: the new oscilloscope's captures (CaptureBuffer.cpp) and stream
    ShearModel::Install(sim);      // ShearModel.cpp: the shear machine, its simulation and the DI/DO states
    InstallEmergencyStopModel(sim);  // LinkRegisters.cpp: 0x0D05 stops the motion and refuses servo on (after the state words' models)
}

}  // namespace drivesim
