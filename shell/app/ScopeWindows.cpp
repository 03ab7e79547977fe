// The windows of the oscilloscopes.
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
}
