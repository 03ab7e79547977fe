/*
 * Implements the tip as a tool-window label that sizes itself to its one line of text. Track
 * replaces the text only when it changed, then resizes, moves, shows and raises the tip;
 * Deactivate hides it. The flags and attributes keep it from taking focus or input.
 */
#include "controls/TrackingTip.h"

namespace {

constexpr int kMaxTipWidth = 0x7FFF;  // one line, however long the text

}  // namespace

CTrackingTip::CTrackingTip(QWidget* owner, bool border)
    : QLabel(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput
                        | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextFormat(Qt::PlainText);  // item texts are shown as they are, never as markup
    setWordWrap(false);
    setMaximumWidth(kMaxTipWidth);
    setContentsMargins(0, 0, 0, 0);
    setMargin(0);
    setAutoFillBackground(true);
    if (border) {
        setFrameShape(QFrame::Box);
        setLineWidth(1);
    }
    if (owner)
        setFont(owner->font());
}

void CTrackingTip::SetColours(const QColor& background, const QColor& text)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, background);
    colours.setColor(QPalette::WindowText, text);
    setPalette(colours);
}

void CTrackingTip::Track(const QString& text, const QPoint& globalTopLeft)
{
    if (text != QLabel::text())
        setText(text);
    // This runs on every call, because a font set just before Track changes the size even when the
    // text stays the same.
    adjustSize();
    move(globalTopLeft);
    if (!isVisible())
        show();
    raise();
}

void CTrackingTip::Deactivate()
{
    if (isVisible())
        hide();
}
