// The windows of the electronic cam.
#include "ecam/UniECamFrame.h"
#include "shell/app/CommandTable.h"
#include "shell/app/ProgramWindows.h"
#include "shell/app/WindowRegistry.h"

#include <QWidget>

void RegisterCamWindows(CWindowRegistry& registry)
{
    // The universal cam designer (Ctrl+U).
    CWindowRegistry::Child uniECam;
    uniECam.create = [](QWidget*) -> QWidget* { return new CUniECamFrame; };
    uniECam.relabelView = [](QWidget* frame) { static_cast<CUniECamFrame*>(frame)->RelabelView(); };
    uniECam.relabelFrame = [](QWidget* frame) { static_cast<CUniECamFrame*>(frame)->SetToolBarTips(); };
    registry.SetChild(ID_UNIECAM, uniECam);
}
