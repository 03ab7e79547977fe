#pragma once
#include <functional>
#include <optional>

class QWidget;

// The system colour dialog behind one seam, as message boxes are behind
// prompt::MessageBox: the program shows QColorDialog, a test installs its own
// answer so that no modal dialog ever blocks it.
namespace colourdialog {

// Returns the chosen colour (0x00BBGGRR), or nullopt when the user cancels.
using Handler = std::function<std::optional<int>(QWidget* owner, int initialColour)>;

// Runs the dialog modally, opened on initialColour. Returns nullopt on cancel.
std::optional<int> Choose(QWidget* owner, int initialColour);

// Installs a handler (an empty one: back to QColorDialog). Returns the previous one.
Handler SetHandler(Handler handler);

}  // namespace colourdialog
