/*
 * Computes the pop-up's geometry and selection without a window. The constructor finds the cell of
 * the initial colour. Layout must run before any rectangle or hit test is used, because the custom
 * height and rectangle are zero until then. Select moves the current cell. EdgeOf, IsHighlighted
 * and EndColour read the current and chosen cells. Colour cells map to table indices as row * 8 +
 * column.
 */
#include "controls/ColourPopupGrid.h"

#include "controls/ColourTable.h"

ColourPopupGrid::ColourPopupGrid(int margin, int initialColour)
    : m_nMargin(margin)
    // A cell must still hold its two edges and a visible swatch at wide margins.
    , m_nBoxSize(kBoxSize - 2 * margin - 7 < 0 ? 2 * margin + 7 : kBoxSize)
    , m_crInitial(initialColour)
    , m_crCurrent(initialColour)
{
    const int index = FindColourIndex(initialColour);
    // Index 13 gives row 1, column 5. Without a match, the chosen cell stays the custom button.
    if (index >= 0)
        m_chosen = {index / kColumns, index % kColumns};
}

void ColourPopupGrid::Layout(const QPoint& at, const QSize& labelSize, const QRect& screen, int pickerHeight)
{
    const int m = m_nMargin;
    const int labelWidth = labelSize.width() + 2 * m;
    // A label 15 high with a margin of 2 gives a custom area 25 high.
    m_nCustomHeight = labelSize.height() + 4 * m + 2;

    int width = kColumns * m_nBoxSize + 2 * m;
    // With box 18, margin 2 and custom height 25: width 8 * 18 + 4 = 148 and height 90 + 4 + 2 +
    // 25 = 121.
    const int height = kRows * m_nBoxSize + 2 * m + m + m_nCustomHeight;
    if (labelWidth > width)
        width = labelWidth;
    m_rcCustom = QRect(m, m, width - 2 * m, m_nCustomHeight);

    QRect rc(at, QSize(width, height));
    const int screenRight = screen.x() + screen.width();
    const int screenBottom = screen.y() + screen.height();
    if (rc.x() + rc.width() > screenRight)
        rc.moveLeft(screenRight - rc.width());
    // The left-edge check comes second, so a window wider than the screen starts at the screen's
    // left edge.
    if (rc.x() < screen.x())
        rc.moveLeft(screen.x());
    if (rc.y() + rc.height() > screenBottom)
        rc.translate(0, -(rc.height() + pickerHeight));  // ends at the picker's top edge
    m_rcWindow = rc;
}

QRect ColourPopupGrid::CustomLabelRect() const
{
    return m_rcCustom.adjusted(0, 0, 0, -(2 * m_nMargin + 2));
}

QRect ColourPopupGrid::CellRect(const ColourCell& cell) const
{
    if (ColourIndex(cell) < 0)
        return {};
    const int m = m_nMargin;
    // Cell rows start below the custom area, with one margin above it and one between it and the
    // grid.
    return QRect(cell.column * m_nBoxSize + m, cell.row * m_nBoxSize + m + m_nCustomHeight + m, m_nBoxSize,
                 m_nBoxSize);
}

QRect ColourPopupGrid::SwatchRect(const ColourCell& cell) const
{
    // Box 18 with margin 2 leaves a 12 by 12 swatch.
    const int inset = m_nMargin + 1;
    return CellRect(cell).adjusted(inset, inset, -inset, -inset);
}

int ColourPopupGrid::ColourIndex(const ColourCell& cell)
{
    if (cell.row < 0 || cell.row >= kRows || cell.column < 0 || cell.column >= kColumns)
        return -1;
    return cell.row * kColumns + cell.column;
}

std::optional<ColourCell> ColourPopupGrid::HitTest(const QPoint& client) const
{
    // The custom button is tested first, so its area never maps to a colour cell.
    if (m_rcCustom.contains(client))
        return ColourCell::Custom();
    const int left = m_nMargin;
    const int top = m_nMargin + m_nCustomHeight + m_nMargin;
    // Points left of or above the grid are refused before the division, because truncation toward
    // zero would put -1 to -17 in cell 0.
    if (client.x() < left || client.y() < top)
        return std::nullopt;
    // With margin 2 and custom height 25, the grid top is 29. The point (40, 50) gives row (50 -
    // 29) / 18 = 1 and column (40 - 2) / 18 = 2.
    const ColourCell cell{(client.y() - top) / m_nBoxSize, (client.x() - left) / m_nBoxSize};
    // Points right of or below the grid give a row or column out of range, which is refused here.
    if (ColourIndex(cell) < 0)
        return std::nullopt;
    return cell;
}

ColourCell ColourPopupGrid::Navigate(const ColourCell& from, Move move)
{
    // None and the custom button are both treated as outside the grid.
    if (!from.IsColour()) {
        switch (move) {
        case Move::Down:
        case Move::Right:
            return {0, 0};
        case Move::Up:
            return {kRows - 1, 0};
        case Move::Left:
            return {kRows - 1, kColumns - 1};
        }
    }
    switch (move) {
    case Move::Down:
        return from.row < kRows - 1 ? ColourCell{from.row + 1, from.column} : ColourCell::Custom();
    case Move::Up:
        return from.row > 0 ? ColourCell{from.row - 1, from.column} : ColourCell::Custom();
    case Move::Right:
        return {from.row, from.column < kColumns - 1 ? from.column + 1 : 0};
    case Move::Left:
        return {from.row, from.column > 0 ? from.column - 1 : kColumns - 1};
    }
    return from;
}

ColourCell ColourPopupGrid::Select(const ColourCell& target)
{
    const ColourCell previous =
        (m_current.IsColour() || m_current.IsCustom()) ? m_current : ColourCell::None();
    m_current = target;
    const int index = ColourIndex(target);
    // A custom target leaves m_crCurrent at the last colour cell's colour, which EndColour ignores
    // for an accepted custom end.
    if (index >= 0)
        m_crCurrent = ColourTableAt(index).crColour;
    return previous;
}

bool ColourPopupGrid::IsHighlighted(const ColourCell& cell) const
{
    // When the chosen cell is also current, it loses the highlight but keeps the sunken edge from
    // EdgeOf.
    return cell.IsColour() && cell == m_chosen && cell != m_current;
}

ColourPopupGrid::Edge ColourPopupGrid::EdgeOf(const ColourCell& cell) const
{
    // Sunken is tested first, so the chosen cell never shows raised.
    if (cell.IsColour() && cell == m_chosen)
        return Edge::Sunken;
    if ((cell.IsColour() || cell.IsCustom()) && cell == m_current)
        return Edge::Raised;
    return Edge::None;
}

int ColourPopupGrid::EndColour(bool ok, const std::optional<int>& customChoice) const
{
    if (!ok)
        return m_crInitial;
    if (m_current.IsCustom())
        return customChoice.value_or(m_crInitial);
    return m_crCurrent;
}
