#pragma once
#include <QImage>

// The pictures behind the icon resource ids that the image buttons take
// (CImageButton::SetIcons). An id is looked up, first match wins, as
//   1. the program's compiled-in resource ":/res/icons/<id>.png" or ".svg",
//   2. the file "res/icons/<id>.png" or ".svg" in the program folder,
//   3. a picture this program draws itself for the ids its buttons use:
//      404 reverse and 405 forward (JOG and inertia buttons), 217 active and
//      218 rest (simulation and I/O-monitor toggles), 219 a yellow lamp
//      (active) and 220 a blue one (inactive) (DI/DO indicators).
namespace buttonicons {

enum class Status {
    Missing,     // no picture has this id
    Unreadable,  // a file has the id but holds no readable image
    Loaded,
};

// Loads the picture of an icon id into *image (left as it was unless Loaded).
Status Load(int id, QImage* image);

// The program's own picture of an id (step 3 above); a null image for other ids.
QImage DrawnIcon(int id);

}  // namespace buttonicons
