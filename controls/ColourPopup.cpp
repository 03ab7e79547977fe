/*
 * Runs the colour pop-up as a Qt popup window over a ColourPopupGrid that holds the layout and the
 * selection. The constructor lays the grid out and shows the window. Mouse moves and cursor keys
 * change the grid's current cell and repaint. Every way out (a button release, Enter, Esc or a
 * close from outside) leads into EndSelection. EndSelection acts once: it hides the window, may
 * run the colour dialog, reports the grid's end colour to the picker and schedules deletion.
 * Painting only reads the grid for cell rectangles, highlight and edges.
 */
#include "controls/ColourPopup.h"

#include "controls/ColorRef.h"
#include "controls/ColourDialogHook.h"
#include "controls/ColourPicker.h"
#include "controls/ColourTable.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <qdrawutil.h>

namespace {
// Width of a 3-D edge, the margin around the grid and inside each cell.
constexpr int kEdge = 2;

// Uses the available area of the screen under p, else the picker's screen, else the primary
// screen. With no screen at all, a 65536-pixel square at p keeps Layout from moving the pop-up.
QRect ScreenAround(const QPoint& p, const QWidget* picker)
{
    QScreen* screen = QGuiApplication::screenAt(p);
    if (!screen && picker)
        screen = picker->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(p, QSize(1 << 16, 1 << 16));
}
}  // namespace

CColourPopup::CColourPopup(const QPoint& p, int crColour, CColourPicker* pParentWnd, const QString& szCustomText)
    : QWidget(pParentWnd, Qt::Popup)
    , m_grid(kEdge, crColour)
    , m_pParent(pParentWnd)
    , m_strCustomText(szCustomText)
{
    // Entry i of m_strNames matches table entry i, and the tooltip lookup by colour index relies
    // on that.
    for (int i = 0; i < kColourCount; ++i)
        m_strNames << ColourName(i);
    setMouseTracking(true);
    setFont(QApplication::font("QMessageBox"));

    const QFontMetrics metrics(font());
    // The label's text extent lets Layout widen the window so that the custom button's text fits.
    const QSize label(metrics.horizontalAdvance(m_strCustomText), metrics.height());
    // Without a picker the height counts as 0, so a pop-up running off the bottom moves up by its
    // own height only.
    m_grid.Layout(p, label, ScreenAround(p, pParentWnd), pParentWnd ? pParentWnd->height() : 0);
    setGeometry(m_grid.WindowRect());
    show();  // a Qt::Popup takes the mouse and the keyboard while it is shown
}

CColourPopup::~CColourPopup() = default;

void CColourPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    for (int row = 0; row < ColourPopupGrid::kRows; ++row)
        for (int column = 0; column < ColourPopupGrid::kColumns; ++column)
            DrawCell(painter, {row, column});
    DrawCustom(painter);
    // The outer frame is drawn last so that no cell fill covers it.
    qDrawWinPanel(&painter, rect(), palette(), false);
}

void CColourPopup::DrawCell(QPainter& painter, const ColourCell& cell)
{
    const QRect rc = m_grid.CellRect(cell);
    // Only the chosen cell gets the light background, and only while it is not the current cell.
    painter.fillRect(rc, palette().color(m_grid.IsHighlighted(cell) ? QPalette::Light : QPalette::Button));
    const ColourPopupGrid::Edge edge = m_grid.EdgeOf(cell);
    if (edge != ColourPopupGrid::Edge::None)
        qDrawWinPanel(&painter, rc, palette(), edge == ColourPopupGrid::Edge::Sunken);

    const QRect swatch = m_grid.SwatchRect(cell);
    painter.setPen(palette().color(QPalette::Dark));
    painter.setBrush(ColorRefToQColor(ColourTableAt(ColourPopupGrid::ColourIndex(cell)).crColour));
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));  // the outline stays inside the swatch
    // The brush is cleared so that the swatch colour does not carry into later drawing with this
    // painter.
    painter.setBrush(Qt::NoBrush);
}

void CColourPopup::DrawCustom(QPainter& painter)
{
    const QRect custom = m_grid.CustomRect();
    const QRect label = m_grid.CustomLabelRect();
    const int m = m_grid.Margin();
    painter.fillRect(custom, palette().color(QPalette::Button));
    // The custom button is not a colour cell, so it never gets the sunken edge; it is raised only
    // while it is current.
    if (m_grid.EdgeOf(ColourCell::Custom()) == ColourPopupGrid::Edge::Raised)
        qDrawWinPanel(&painter, label, palette(), false);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(label, Qt::AlignCenter | Qt::TextSingleLine, m_strCustomText);

    // An etched line between the button and the grid.
    const int y = custom.y() + custom.height() - m - 2;
    const int left = custom.x() + 2 * m;
    // The line is inset by twice the margin on both sides; the -1 is needed because drawLine
    // includes its end point.
    const int right = custom.x() + custom.width() - 2 * m - 1;
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(left, y, right, y);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(left, y + 1, right, y + 1);
}

void CColourPopup::ChangeSelection(const ColourCell& target)
{
    m_grid.Select(target);
    update();
}

void CColourPopup::mouseMoveEvent(QMouseEvent* event)
{
    const std::optional<ColourCell> hit = m_grid.HitTest(event->position().toPoint());
    // A point on a margin gives nullopt and keeps the current cell. A repaint happens only when
    // the cell under the mouse changes.
    if (hit && *hit != m_grid.Current())
        ChangeSelection(*hit);
    QWidget::mouseMoveEvent(event);
}

void CColourPopup::mousePressEvent(QMouseEvent* event)
{
    // Not the base: it would close the pop-up on a press outside, and the
    // release that follows is what ends the choice.
    event->accept();
}

void CColourPopup::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // The popup holds the mouse, so a release anywhere ends the choice: it is accepted inside the
    // window and cancelled outside it.
    EndSelection(rect().contains(event->position().toPoint()));
}

void CColourPopup::keyPressEvent(QKeyEvent* event)
{
    const ColourCell current = m_grid.Current();
    switch (event->key()) {
    case Qt::Key_Down:
        ChangeSelection(ColourPopupGrid::Navigate(current, ColourPopupGrid::Move::Down));
        break;
    case Qt::Key_Up:
        ChangeSelection(ColourPopupGrid::Navigate(current, ColourPopupGrid::Move::Up));
        break;
    case Qt::Key_Right:
        ChangeSelection(ColourPopupGrid::Navigate(current, ColourPopupGrid::Move::Right));
        break;
    case Qt::Key_Left:
        ChangeSelection(ColourPopupGrid::Navigate(current, ColourPopupGrid::Move::Left));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The return skips the base handler because the pop-up has already ended.
        EndSelection(true);
        return;
    case Qt::Key_Escape:
        EndSelection(false);
        return;
    default:
        break;
    }
    // Only keys other than Enter and Esc reach the base handler.
    QWidget::keyPressEvent(event);
}

void CColourPopup::closeEvent(QCloseEvent* event)
{
    // Closed from outside (another window took over): the picker must not stay pushed.
    EndSelection(false);
    event->accept();
}

bool CColourPopup::event(QEvent* event)
{
    // Colour cells show their name. The tip is tied to the cell's rectangle, so it hides when the
    // mouse leaves the cell. The custom button and the margins hide any tip. Returning true marks
    // the event as handled.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::optional<ColourCell> hit = m_grid.HitTest(help->pos());
        const int index = hit ? ColourPopupGrid::ColourIndex(*hit) : -1;
        if (index >= 0)
            QToolTip::showText(help->globalPos(), m_strNames.value(index), this, m_grid.CellRect(*hit));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void CColourPopup::EndSelection(bool bOk)
{
    // A close that follows a release, or a release that follows Esc, must not report to the picker
    // a second time.
    if (m_bEnded)
        return;
    m_bEnded = true;
    // self detects whether the pop-up is deleted during the dialog or by the picker's handler.
    const QPointer<CColourPopup> self(this);
    hide();  // ends the hold on mouse and keyboard before a dialog opens

    std::optional<int> custom;
    if (m_grid.NeedsCustomDialog(bOk)) {
        // The dialog runs inside this pop-up's own event handler: detached from
        // its picker, the pop-up survives a picker closed meanwhile.
        QWidget* dialogOwner = m_pParent ? m_pParent->window() : nullptr;
        // Passing windowFlags() keeps the Qt::Popup flags through the reparenting.
        setParent(nullptr, windowFlags());
        custom = colourdialog::Choose(dialogOwner, m_grid.InitialColour());
        // Once the pop-up is gone, neither its members nor this may be touched.
        if (!self)
            return;
    }
    // A cancel, or an accepted end on the custom button whose dialog was cancelled, reports the
    // initial colour.
    const int colour = m_grid.EndColour(bOk, custom);
    const QPointer<CColourPicker> owner = m_pParent;
    // If the picker is already gone, the end colour is reported to no one.
    if (owner) {
        if (bOk)
            owner->OnSelEndOK(colour);
        else
            owner->OnSelEndCancel(colour);
    }
    // The picker's handler may already have deleted the pop-up, so deleteLater is called only if
    // it still exists.
    if (self)
        deleteLater();
}
