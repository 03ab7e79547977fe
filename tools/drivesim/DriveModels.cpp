#include "tools/drivesim/DriveModels.h"

#include "tools/drivesim/LinkSettings.h"

namespace drivesim {

void InstallDriveModels(DriveSimulator& sim)
{
    InstallLinkSettingHooks(sim);  // LinkSettings.cpp: a written H0C00, H0C02 or H0C03 moves the drive's line
}

}  // namespace drivesim
