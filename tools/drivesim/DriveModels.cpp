#include "tools/drivesim/DriveModels.h"

#include "tools/drivesim/LinkSettings.h"
#include "tools/drivesim/MechanismModel.h"

namespace drivesim {

void InstallDriveModels(DriveSimulator& sim)
{
    InstallLinkSettingHooks(sim);  // LinkSettings.cpp: a written H0C00, H0C02 or H0C03 moves the drive's line
    InstallMechanismModel(sim);    // MechanismModel.cpp: the frequency-response test and its capture buffer
}

}  // namespace drivesim
