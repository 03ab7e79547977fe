// The windows of the electronic cam.
#include "ecam/FeiJianFrame.h"
#include "ecam/UniECamFrame.h"
#include "ecam/ZhuiJianFrame.h"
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

    // The flying-shear designer (Ctrl+F): form 204, its picture and I/O labels in the new language.
    CWindowRegistry::Child feiJian;
    feiJian.create = [](QWidget*) -> QWidget* { return new CFeiJianFrame; };
    feiJian.relabelView = [](QWidget* frame) { static_cast<CFeiJianFrame*>(frame)->RelabelView(); };
    registry.SetChild(ID_ECAM_F, feiJian);

    // The chasing-shear designer (Ctrl+P): form 212.
    CWindowRegistry::Child zhuiJian;
    zhuiJian.create = [](QWidget*) -> QWidget* { return new CZhuiJianFrame; };
    zhuiJian.relabelView = [](QWidget* frame) { static_cast<CZhuiJianFrame*>(frame)->RelabelView(); };
    registry.SetChild(ID_ECAM_P, zhuiJian);
}
