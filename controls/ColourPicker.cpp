/*
 * A colour button. The constructor sizes it from the style's scroll-bar width, resize and style
 * changes keep the arrow rectangle in step, and DrawItem paints the arrow, sunken edge, swatch,
 * caption and focus frame. A click sets m_bActive and opens a CColourPopup below the button.
 * OnSelEndOK and OnSelEndCancel end the choice by clearing m_bActive and storing a colour. The two
 * DDX_ColourPicker functions move the colour between a dialog's int member and the picker found by
 * control id.
 */
#include "controls/ColourPicker.h"

#include "controls/ColorRef.h"
#include "controls/ColourPickerGeometry.h"
#include "controls/ColourPopup.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <qdrawutil.h>

#include <algorithm>

namespace {
// Width of a 3-D edge (qDrawWinPanel draws two one-pixel lines).
constexpr int kEdge = 2;
}  // namespace

// The colours start as the palette's button and button-text colours, so an unset picker looks like
// an ordinary button.
CColourPicker::CColourPicker(QWidget* parent)
    : QPushButton(parent)
    , m_crColourBk(QColorToColorRef(palette().color(QPalette::Button)))
    , m_crColourText(QColorToColorRef(palette().color(QPalette::ButtonText)))
{
    // Enter in a dialog must not open the pop-up behind the user's back.
    setAutoDefault(false);
    connect(this, &QAbstractButton::clicked, this, &CColourPicker::OnClicked);
    // m_nArrowSize starts at 0 and must be set before sizeHint or painting use it.
    SetWindowSize();
}

CColourPicker::~CColourPicker() = default;

void CColourPicker::SetColour(int crColour)
{
    m_crColourBk = crColour;
    repaint();
}

void CColourPicker::SetTextColour(int crColour)
{
    m_crColourText = crColour;
    repaint();
}

QSize CColourPicker::sizeHint() const
{
    const QSize fitted = pickergeometry::FittedSize(QSize(0, 0), kEdge, kEdge, m_nArrowSize);
    // The caption needs its own width plus margins and room for the arrow; the wider of that and
    // the fitted minimum wins, at the fitted height.
    const int textWidth = fontMetrics().horizontalAdvance(text()) + 4 * kEdge;
    return {std::max(fitted.width(), textWidth + m_nArrowSize + 2 * kEdge), fitted.height()};
}

QSize CColourPicker::minimumSizeHint() const
{
    return pickergeometry::FittedSize(QSize(0, 0), kEdge, kEdge, m_nArrowSize);
}

void CColourPicker::SetWindowSize()
{
    // The arrow is as big as a scroll-bar button of the current style, so it follows style changes
    // through changeEvent.
    const int thumb = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_nArrowSize = pickergeometry::ArrowSize(kEdge, kEdge, thumb, thumb);
    const QSize least = pickergeometry::FittedSize(QSize(0, 0), kEdge, kEdge, m_nArrowSize);
    setMinimumWidth(least.width());
    setFixedHeight(least.height());
    // The present size is passed through FittedSize, and the arrow rectangle is then derived from
    // the resized rect.
    resize(pickergeometry::FittedSize(size(), kEdge, kEdge, m_nArrowSize));
    m_ArrowRect = pickergeometry::ArrowRect(rect(), kEdge, kEdge, m_nArrowSize);
    updateGeometry();
}

void CColourPicker::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    // The arrow rectangle depends on the client rect, so it must be recomputed on every resize or
    // the arrow would be drawn at the old place.
    m_ArrowRect = pickergeometry::ArrowRect(rect(), kEdge, kEdge, m_nArrowSize);
}

void CColourPicker::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        SetWindowSize();
}

void CColourPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawItem(painter);
}

void CColourPicker::DrawItem(QPainter& painter)
{
    const bool enabled = isEnabled();
    // The button stays drawn pushed while the pop-up is open, not only while the mouse holds it.
    const bool pushed = m_bActive || isDown();
    const QRect rc = rect();

    // The arrow, as a scroll-bar button.
    QStyleOptionButton button;
    button.initFrom(this);
    button.rect = m_ArrowRect;
    button.state = enabled ? QStyle::State_Enabled : QStyle::State_None;
    button.state |= pushed ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter, this);
    QStyleOption arrow;
    arrow.initFrom(this);
    const int inset = m_ArrowRect.width() / 4;
    // The glyph sits a quarter of the arrow width inside its bevel and shifts one pixel down and
    // right when pushed.
    arrow.rect = m_ArrowRect.adjusted(inset, inset, -inset, -inset).translated(pushed ? QPoint(1, 1) : QPoint());
    arrow.state = enabled ? QStyle::State_Enabled : QStyle::State_None;
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);

    // No fill brush is passed, so only the sunken edge lines are drawn and the arrow painted above
    // stays intact.
    qDrawWinPanel(&painter, rc, palette(), true);

    const QRect swatch = pickergeometry::SwatchRect(rc, kEdge, kEdge, m_nArrowSize);
    // A disabled picker hides its colour behind the plain button colour.
    painter.fillRect(swatch, enabled ? ColorRefToQColor(m_crColourBk) : palette().color(QPalette::Button));

    const QString caption = text();
    if (!caption.isEmpty()) {
        const int flags = Qt::AlignCenter | Qt::TextSingleLine;
        // Disabled captions are embossed: a light copy one pixel down and right, then the dark
        // text over it.
        if (!enabled) {
            painter.setPen(palette().color(QPalette::Light));
            painter.drawText(swatch.translated(1, 1), flags, caption);
            painter.setPen(palette().color(QPalette::Dark));
        } else {
            painter.setPen(ColorRefToQColor(m_crColourText));
        }
        painter.drawText(swatch, flags, caption);
    }

    // No focus frame while the pop-up is open.
    if (hasFocus() && !m_bActive) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = swatch.adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void CColourPicker::OnClicked()
{
    m_bActive = true;
    repaint();
    // The pop-up opens at the button's bottom-left corner, in screen coordinates.
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    auto* popup = new CColourPopup(QPoint(topLeft.x(), topLeft.y() + height()), m_crColourBk, this,
                                   GetLangString(QStringLiteral("IDS_ColourPicker_1")));
    if (!popup->isVisible()) {
        // No pop-up to end the choice: the button must not stay pushed.
        m_bActive = false;
        popup->deleteLater();
        repaint();
    }
}

void CColourPicker::OnSelEndOK(int crColour)
{
    m_bActive = false;
    SetColour(crColour);
    // Emitted after SetColour, so a slot reading GetColour sees the new value; it fires even when
    // the colour did not change.
    emit ColourChanged();
}

void CColourPicker::OnSelEndCancel(int crColour)
{
    m_bActive = false;
    // No signal, so the owner sees no change.
    SetColour(crColour);
}

bool DDX_ColourPicker(bool bSaveAndValidate, QWidget* pOwner, int nIDC, int& crColour)
{
    if (!pOwner)
        return false;
    // Direct children are looked up by GetDlgItem first.
    auto* picker = qobject_cast<CColourPicker*>(GetDlgItem(pOwner, nIDC));
    if (!picker) {
        // Pickers inside a group box are grandchildren of the dialog.
        const auto all = pOwner->findChildren<CColourPicker*>();
        // findChildren searches the whole subtree, and the first picker with a matching id wins.
        const auto it = std::find_if(all.begin(), all.end(),
                                     [nIDC](const CColourPicker* p) { return GetDlgCtrlID(p) == nIDC; });
        picker = it == all.end() ? nullptr : *it;
    }
    if (!picker)
        return false;
    DDX_ColourPicker(bSaveAndValidate, *picker, crColour);
    return true;
}

void DDX_ColourPicker(bool bSaveAndValidate, CColourPicker& picker, int& crColour)
{
    // Saving copies the picker's colour into the member; loading goes through SetColour, which
    // also repaints.
    if (bSaveAndValidate)
        crColour = picker.GetColour();
    else
        picker.SetColour(crColour);
}
