#include "controls/ColourDialogHook.h"

#include "controls/ColorRef.h"

#include <QColorDialog>

namespace colourdialog {
namespace {

Handler& Installed()
{
    static Handler handler;
    return handler;
}

std::optional<int> ShowQtDialog(QWidget* owner, int initialColour)
{
    // QColorDialog always shows its custom-colour part, so every colour can be
    // chosen. Qt's own dialog, not the desktop's: F4 (the emergency stop)
    // reaches the program from inside it, where a native dialog keeps its keys.
    const QColor chosen = QColorDialog::getColor(ColorRefToQColor(initialColour), owner, QString(),
                                                 QColorDialog::DontUseNativeDialog);
    if (!chosen.isValid())
        return std::nullopt;
    return QColorToColorRef(chosen);
}

}  // namespace

std::optional<int> Choose(QWidget* owner, int initialColour)
{
    const Handler handler = Installed();  // a copy: the handler may replace itself
    return handler ? handler(owner, initialColour) : ShowQtDialog(owner, initialColour);
}

Handler SetHandler(Handler handler)
{
    Handler previous = std::move(Installed());
    Installed() = std::move(handler);
    return previous;
}

}  // namespace colourdialog
