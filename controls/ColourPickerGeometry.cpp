/*
 * Derives the colour picker's size and its arrow and swatch rectangles from the 3-D edge width and
 * the scroll-bar button size, so the widget supplies only metrics and its client rectangle.
 */
#include "controls/ColourPickerGeometry.h"

#include <algorithm>

namespace pickergeometry {

int ArrowSize(int edgeX, int edgeY, int thumbX, int thumbY)
{
    return std::max(std::max(5 * edgeX, thumbX), std::max(5 * edgeY, thumbY));
}

QSize FittedSize(const QSize& current, int edgeX, int edgeY, int arrowSize)
{
    // With edges of 2 and an arrow of 16, a picker 30 wide becomes 36 by 20.
    return {std::max(current.width(), 2 * (edgeX + arrowSize)), arrowSize + 2 * edgeY};
}

QRect ArrowRect(const QRect& client, int edgeX, int edgeY, int arrowSize)
{
    const int right = client.x() + client.width() - edgeX;
    return QRect(right - arrowSize, client.y() + edgeY, arrowSize, client.height() - 2 * edgeY);
}

QRect SwatchRect(const QRect& client, int edgeX, int edgeY, int arrowSize)
{
    return client.adjusted(edgeX, edgeY, -(edgeX + arrowSize), -edgeY);
}

}  // namespace pickergeometry
