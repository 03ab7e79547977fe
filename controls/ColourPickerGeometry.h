#pragma once
#include <QRect>
#include <QSize>

// The colour picker's sizing and drawing rectangles, apart from the widget.
// edgeX and edgeY are the width of a 3-D edge, thumbX and thumbY the size of a
// scroll-bar arrow button.
namespace pickergeometry {

// Side of the square drop-down arrow: at least five edges, at least a scroll-bar button.
int ArrowSize(int edgeX, int edgeY, int thumbX, int thumbY);
// The picker's size: its current width but at least room for two arrows and
// their edges; its height always the arrow and two edges, whatever it was.
QSize FittedSize(const QSize& current, int edgeX, int edgeY, int arrowSize);
// The arrow's square at the right end of the client rectangle, inside the edges.
QRect ArrowRect(const QRect& client, int edgeX, int edgeY, int arrowSize);
// The swatch: the client rectangle inside the edges, left of the arrow.
QRect SwatchRect(const QRect& client, int edgeX, int edgeY, int arrowSize);

}  // namespace pickergeometry
