#include "controls/ImageButton.h"

#include "controls/ButtonIcons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace {

// The widest colour shift: one full channel range either way.
constexpr int kMaxColorOffset = 255;
// Room between the icon and the button's edge or the caption, in pixels.
constexpr int kIconMargin = 3;
// The focus rectangle sits this far inside the working rectangle.
constexpr int kFocusInset = 3;

// Draws the pixels of a one-pixel frame just inside r (the frame a solid
// brush of one pixel gives).
void FrameRect(QPainter& dc, const QRect& r, const QColor& colour)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    dc.fillRect(QRect(r.left(), r.top(), r.width(), 1), colour);
    dc.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colour);
    dc.fillRect(QRect(r.left(), r.top(), 1, r.height()), colour);
    dc.fillRect(QRect(r.right(), r.top(), 1, r.height()), colour);
}

// One straight segment from a towards b, without b itself (a line of the
// system's drawing leaves out its last pixel). Horizontal and vertical only.
void SegmentWithoutEnd(QPainter& dc, QPoint a, QPoint b)
{
    if (a == b)
        return;
    const QPoint step((b.x() > a.x()) - (b.x() < a.x()), (b.y() > a.y()) - (b.y() < a.y()));
    dc.drawLine(a, b - step);
}

// A move to p0 and two segments p0-p1-p2, in one colour.
void Stroke(QPainter& dc, const QColor& colour, QPoint p0, QPoint p1, QPoint p2)
{
    dc.setPen(QPen(colour, 0));
    SegmentWithoutEnd(dc, p0, p1);
    SegmentWithoutEnd(dc, p1, p2);
}

}  // namespace

CImageButton::CImageButton(QWidget* parent, unsigned templateStyle)
    : QPushButton(parent)
{
    ResetColors(false);
    PreSubclassWindow(templateStyle);
    // Hover begins with the first move over the button, not only while a button is held.
    setMouseTracking(true);
}

CImageButton::~CImageButton()
{
    FreeImages();
}

void CImageButton::PreSubclassWindow(unsigned templateStyle)
{
    const unsigned type = templateStyle & 0x1F;
    if (templateStyle & BS_CHECKBOX)
        m_bIsCheckBox = true;
    // Qt toggles a checkable button before it reports the click, as the
    // check-box mode wants.
    setCheckable(m_bIsCheckBox);
    if (type == BS_DEFPUSHBUTTON)
        setDefault(true);
}

QColor CImageButton::ShiftedColor(const QColor& colour, int offset)
{
    const int channels[3] = {colour.red(), colour.green(), colour.blue()};
    int shift = offset;
    for (int x : channels) {
        if (offset > 0 && x + offset > 255)
            shift = std::min(shift, 255 - x);
        else if (offset <= 0 && x + offset < 0)
            shift = std::max(shift, -x);
    }
    return QColor(channels[0] + shift, channels[1] + shift, channels[2] + shift);
}

int CImageButton::SetIcons(int activeIconId, int restIconId)
{
    QImage first;
    QImage second;
    const buttonicons::Status firstStatus = buttonicons::Load(activeIconId, &first);
    buttonicons::Status secondStatus = buttonicons::Status::Missing;
    if (restIconId != 0)
        secondStatus = buttonicons::Load(restIconId & 0xFFFF, &second);

    FreeImages();
    if (firstStatus == buttonicons::Status::Missing) {
        Repaint(true);
        return kOk;
    }
    if (firstStatus == buttonicons::Status::Unreadable || secondStatus == buttonicons::Status::Unreadable) {
        FreeImages();
        return kIconInfoFailed;
    }
    m_csIcons[0] = {QIcon(QPixmap::fromImage(first)), first.size()};
    if (secondStatus == buttonicons::Status::Loaded)
        m_csIcons[1] = {QIcon(QPixmap::fromImage(second)), second.size()};
    Repaint(true);
    return kOk;
}

void CImageButton::FreeImages()
{
    m_csIcons[0] = IconEntry();
    m_csIcons[1] = IconEntry();
}

QSize CImageButton::IconSize(int entry) const
{
    return entry == 0 || entry == 1 ? m_csIcons[entry].size : QSize();
}

int CImageButton::SetFlat(bool flat, bool repaint)
{
    m_bIsFlat = flat;
    Repaint(repaint);
    return kOk;
}

int CImageButton::SetAlignment(uint8_t alignment, bool repaint)
{
    if (alignment > kImageRight)
        return kBadAlignment;
    m_byAlign = alignment;
    Repaint(repaint);
    return kOk;
}

int CImageButton::SetCheck(int check, bool repaint)
{
    if (m_bIsCheckBox) {
        setChecked(check != 0);
        Repaint(repaint);
    }
    return kOk;
}

int CImageButton::GetCheck() const
{
    return m_bIsCheckBox && isChecked() ? 1 : 0;
}

int CImageButton::ResetColors(bool repaint)
{
    const QPalette pal = palette();
    const QColor face = pal.color(QPalette::Button);
    const QColor text = pal.color(QPalette::ButtonText);
    m_crColors[kColorBackHot] = face;
    m_crColors[kColorTextHot] = text;
    m_crColors[kColorBackRest] = face;
    m_crColors[kColorTextRest] = text;
    m_crColors[kColorBackFocus] = face;
    m_crColors[kColorTextFocus] = text;
    Repaint(repaint);
    return kOk;
}

int CImageButton::SetColor(uint8_t index, const QColor& colour, bool repaint)
{
    if (index >= kColorCount)
        return kBadColorIndex;
    m_crColors[index] = colour;
    Repaint(repaint);
    return kOk;
}

int CImageButton::ShiftColor(uint8_t index, int16_t offset, bool repaint)
{
    if (index >= kColorCount)
        return kBadColorIndex;
    if (offset < -kMaxColorOffset || offset > kMaxColorOffset)
        return kBadColorOffset;
    m_crColors[index] = ShiftedColor(m_crColors[index], offset);
    Repaint(repaint);
    return kOk;
}

int CImageButton::EnableBorder(bool border, bool repaint)
{
    m_bDrawBorder = border;
    Repaint(repaint);
    return kOk;
}

QColor CImageButton::GetColor(uint8_t index) const
{
    return index < kColorCount ? m_crColors[index] : QColor();
}

void CImageButton::Repaint(bool repaint)
{
    if (repaint)
        update();
}

void CImageButton::CancelHover()
{
    if (m_bIsFlat && m_bMouseOnButton) {
        m_bMouseOnButton = false;
        update();
    }
}

void CImageButton::mouseMoveEvent(QMouseEvent* event)
{
    QPushButton::mouseMoveEvent(event);
    // No hover begins while the mouse is dragged onto the button.
    if ((event->buttons() & Qt::LeftButton) && !m_bMouseOnButton)
        return;
    if (!m_bIsFlat)
        return;
    if (rect().contains(event->position().toPoint())) {
        if (m_bMouseOnButton)
            return;
        m_bMouseOnButton = true;
        update();
    } else {
        CancelHover();
    }
}

void CImageButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second click of a double click is a plain press of the button. The
    // button's own press processing runs, not a derived class's, so a hold
    // button does not report it.
    QPushButton::mousePressEvent(event);
}

void CImageButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    CancelHover();
}

void CImageButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    CancelHover();
}

void CImageButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        MoveFocusPastDisabled();
        CancelHover();
    } else if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        CancelHover();
    }
}

void CImageButton::MoveFocusPastDisabled()
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    // The next tab stop among the parent's controls, whether or not this
    // button had the focus: a dialog that disables its button while the
    // user works elsewhere takes the keyboard on to the next control.
    for (QWidget* next = nextInFocusChain(); next && next != this; next = next->nextInFocusChain()) {
        if (next->parentWidget() == parent && next->isEnabled() && next->isVisibleTo(parent)
            && (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    parent->setFocus(Qt::OtherFocusReason);
}

int CImageButton::DrawBackground(QPainter* dc, QRect* rect)
{
    QColor colour = m_crColors[kColorBackRest];
    if (m_bMouseOnButton || m_bIsPressed)
        colour = m_crColors[kColorBackHot];
    else if (m_bIsFocused)
        colour = m_crColors[kColorBackFocus];
    dc->fillRect(*rect, colour);
    return 0;
}

int CImageButton::DrawBorder(QPainter* dc, QRect* rect)
{
    const QPalette pal = palette();
    const QColor topLeft = m_bIsPressed ? pal.color(QPalette::Dark) : pal.color(QPalette::Light);
    const QColor bottomRight = m_bIsPressed ? pal.color(QPalette::Light) : pal.color(QPalette::Dark);
    const QRect& r = *rect;
    if (r.width() <= 0 || r.height() <= 0)
        return 0;
    // Top and left one pixel short of the far corner, bottom and right full length.
    dc->fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
    dc->fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
    dc->fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    dc->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    return 0;
}

void CImageButton::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    DrawItem(dc);
}

void CImageButton::DrawItem(QPainter& dc)
{
    const bool selected = isDown();
    m_bIsPressed = m_bIsCheckBox ? (selected || isChecked()) : selected;
    m_bIsFocused = hasFocus();
    m_bIsDisabled = !isEnabled();
    const QPalette pal = palette();

    const QRect item = rect();
    QRect work = item;
    if (!m_bIsFlat && (m_bIsFocused || isDefault())) {
        FrameRect(dc, work, QColor(0, 0, 0));
        work.adjust(1, 1, -1, -1);
    }

    DrawBackground(&dc, &work);

    if (m_bIsPressed) {
        if (!m_bIsFlat)
            FrameRect(dc, work, pal.color(QPalette::Dark));
        else if (m_bDrawBorder)
            DrawBorder(&dc, &work);
    } else if (!m_bIsFlat) {
        // Exclusive right and bottom, as the four strokes are laid out.
        const int l = work.left(), t = work.top();
        const int r = work.left() + work.width(), b = work.top() + work.height();
        Stroke(dc, pal.color(QPalette::Light), {l, b - 1}, {l, t}, {r, t});
        Stroke(dc, pal.color(QPalette::Midlight), {l + 1, b - 1}, {l + 1, t + 1}, {r, t + 1});
        Stroke(dc, pal.color(QPalette::Shadow), {l, b - 1}, {r - 1, b - 1}, {r - 1, t - 1});
        Stroke(dc, pal.color(QPalette::Dark), {l + 1, b - 2}, {r - 2, b - 2}, {r - 2, t});
    } else if (m_bMouseOnButton && m_bDrawBorder) {
        DrawBorder(&dc, &work);
    }

    const QString title = text();
    QRect caption = item;
    if (!m_csIcons[0].size.isEmpty())
        DrawTheIcon(dc, !title.isEmpty(), item, &caption);

    if (!title.isEmpty()) {
        if (m_bIsPressed && !m_bIsCheckBox)
            caption.translate(1, 1);
        const int flags = Qt::TextWordWrap | Qt::AlignHCenter;
        const QRect measured = dc.boundingRect(QRect(caption.topLeft(), QSize(caption.width(), 0x7FFF)), flags, title);
        QRect block(caption.topLeft(), measured.size());
        block.translate((caption.width() - block.width()) / 2, (caption.height() - block.height()) / 2);
        if (m_bIsDisabled) {
            dc.setPen(pal.color(QPalette::Light));
            dc.drawText(block.translated(1, 1), flags, title);
            dc.setPen(pal.color(QPalette::Dark));
            dc.drawText(block, flags, title);
        } else {
            dc.setPen(m_bMouseOnButton || m_bIsPressed ? m_crColors[kColorTextHot] : m_crColors[kColorTextRest]);
            dc.drawText(block, flags, title);
        }
    }

    if (!m_bIsFlat && m_bIsFocused) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = work.adjusted(kFocusInset, kFocusInset, -kFocusInset, -kFocusInset);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &dc, this);
    }
}

void CImageButton::DrawTheIcon(QPainter& dc, bool hasTitle, const QRect& item, QRect* caption)
{
    const bool active = m_bIsCheckBox ? m_bIsPressed : (m_bIsPressed || m_bMouseOnButton);
    const IconEntry& entry = (!m_csIcons[1].size.isEmpty() && !active) ? m_csIcons[1] : m_csIcons[0];
    const int w = m_csIcons[0].size.width();
    const int h = m_csIcons[0].size.height();

    QRect image = item;
    auto centreH = [&] { image.moveLeft(image.left() + (image.width() - w) / 2); };
    auto centreV = [&] { image.moveTop(image.top() + (image.height() - h) / 2); };
    // moveLeft keeps the width, which the centring below must see unchanged.
    switch (m_byAlign) {
    case kImageLeft:
        if (!hasTitle) {
            centreH();
            centreV();
        } else {
            image.setLeft(image.left() + kIconMargin);
            caption->setLeft(caption->left() + w + kIconMargin);
            centreV();
        }
        break;
    case kImageAbove:
        if (!hasTitle) {
            centreH();
            centreV();
        } else {
            centreH();
            image.setTop(kIconMargin);
            caption->setTop(caption->top() + h);
        }
        break;
    default:  // kImageRight
        if (!hasTitle) {
            centreH();  // the icon's top stays at the item's top
        } else {
            const int formerLeft = caption->left();
            const int formerRight = caption->left() + caption->width();
            caption->setRight((formerRight - formerLeft) - w - kIconMargin - 1);
            caption->setLeft(kIconMargin);
            image.setLeft(rect().width() - w - kIconMargin);
            centreV();
        }
        break;
    }
    if (m_bIsPressed && !m_bIsCheckBox)
        image.translate(1, 1);

    const QIcon::Mode mode = m_bIsDisabled ? QIcon::Disabled : QIcon::Normal;
    const QSize size = entry.size.isEmpty() ? m_csIcons[0].size : entry.size;
    dc.drawPixmap(image.topLeft(), entry.icon.pixmap(size, 1.0, mode));
}
