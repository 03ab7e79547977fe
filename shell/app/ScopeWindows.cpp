// The windows of the oscilloscopes.
#include "oldscope/WaveFrame.h"
#include "scope/NewScopeFrame.h"
#include "shell/app/CommandTable.h"
#include "shell/app/ProgramWindows.h"
#include "shell/app/WindowRegistry.h"

#include <QWidget>

void RegisterScopeWindows(CWindowRegistry& registry)
{
    // The oscilloscope for new drives (F3).
    CWindowRegistry::Child newScope;
    newScope.create = [](QWidget*) -> QWidget* { return new CNewScopeFrame; };
    newScope.relabelView = [](QWidget* frame) { static_cast<CNewScopeFrame*>(frame)->RelabelView(); };
    newScope.relabelFrame = [](QWidget* frame) { static_cast<CNewScopeFrame*>(frame)->SetToolTipTexts(); };
    registry.SetChild(IDM_NEWSCOPE, newScope);

    // The oscilloscope for drives with the older capture interface (F2).
    CWindowRegistry::Child oldScope;
    oldScope.create = [](QWidget*) -> QWidget* { return new CWaveFrame; };
    oldScope.relabelView = [](QWidget* frame) { static_cast<CWaveFrame*>(frame)->RelabelView(); };
    oldScope.relabelFrame = [](QWidget* frame) { static_cast<CWaveFrame*>(frame)->SetToolTipTexts(); };
    registry.SetChild(ID_SCOPE, oldScope);
}
