#pragma once
#include <QColor>

// Colours cross dialog members and ini files as 0x00BBGGRR ints (red in the low
// byte), the form the drive tools have always stored; widgets paint QColors.

constexpr int MakeColorRef(int red, int green, int blue)
{
    return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}
constexpr int GetRValue(int colorRef) { return colorRef & 0xFF; }
constexpr int GetGValue(int colorRef) { return (colorRef >> 8) & 0xFF; }
constexpr int GetBValue(int colorRef) { return (colorRef >> 16) & 0xFF; }

// The top byte of a stored int is ignored, as the painting code always did.
inline QColor ColorRefToQColor(int colorRef)
{
    return QColor(GetRValue(colorRef), GetGValue(colorRef), GetBValue(colorRef));
}
// An invalid QColor gives black.
inline int QColorToColorRef(const QColor& colour)
{
    return colour.isValid() ? MakeColorRef(colour.red(), colour.green(), colour.blue()) : 0;
}
