#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// A cell of the colour pop-up: a colour cell (row 0..4, column 0..7), the
// custom-colour button (-2, -2) or none (-1, -1).
struct ColourCell {
    int row = -1;
    int column = -1;

    static constexpr ColourCell None() { return {-1, -1}; }
    static constexpr ColourCell Custom() { return {-2, -2}; }
    bool IsColour() const { return row >= 0 && column >= 0; }
    bool IsCustom() const { return row == -2 && column == -2; }
    bool operator==(const ColourCell&) const = default;
};

// The colour pop-up without its window: layout, hit testing, keyboard moves and
// the selection (which cell is current, which one holds the initial colour, and
// which colour an end of the selection reports). Coordinates of cells and of
// the custom button are client coordinates; the window rectangle is on screen.
class ColourPopupGrid {
public:
    static constexpr int kColumns = 8;
    static constexpr int kRows = 5;      // 40 colours / 8 columns
    static constexpr int kBoxSize = 18;  // side of a cell; large enough for a swatch at the usual 2-pixel edge

    enum class Move { Up, Down, Left, Right };
    enum class Edge { None, Sunken, Raised };

    // margin: the width of a 3-D edge; initialColour: 0x00BBGGRR.
    ColourPopupGrid(int margin, int initialColour);

    int Margin() const { return m_nMargin; }
    int BoxSize() const { return m_nBoxSize; }
    // Height of the custom-button area at the top (0 before Layout).
    int CustomHeight() const { return m_nCustomHeight; }

    // Places the pop-up with its top-left at the screen point `at` (the
    // picker's bottom-left corner), sized for a custom label of labelSize, then
    // keeps it on `screen`: moved left off the right edge, right off the left
    // edge, and above the picker (of height pickerHeight) off the bottom.
    void Layout(const QPoint& at, const QSize& labelSize, const QRect& screen, int pickerHeight);
    QRect WindowRect() const { return m_rcWindow; }
    QRect CustomRect() const { return m_rcCustom; }
    // The part of the custom button that carries the label (above the separator).
    QRect CustomLabelRect() const;
    // A colour cell's rectangle; empty for any other cell.
    QRect CellRect(const ColourCell& cell) const;
    // The rectangle that shows the cell's table colour inside it.
    QRect SwatchRect(const ColourCell& cell) const;
    // Table index of a colour cell, -1 for any other cell.
    static int ColourIndex(const ColourCell& cell);

    // The cell under a client point: a colour cell, the custom button, or
    // nothing (nullopt) when the point lies on a margin or outside.
    std::optional<ColourCell> HitTest(const QPoint& client) const;
    // The cell a cursor key leads to. Up from row 0 and Down from row 4 reach
    // the custom button; Left and Right wrap within the row; from none or the
    // custom button Down and Right give (0, 0), Up (4, 0) and Left (4, 7).
    static ColourCell Navigate(const ColourCell& from, Move move);

    ColourCell Current() const { return m_current; }
    // The first cell whose colour equals the initial one, else the custom button.
    ColourCell Chosen() const { return m_chosen; }
    int InitialColour() const { return m_crInitial; }
    int CurrentColour() const { return m_crCurrent; }
    // Makes target the current cell; a colour cell also makes its colour the
    // current colour. Returns the cell that stopped being current (None when
    // none was), which the window must redraw.
    ColourCell Select(const ColourCell& target);

    // How a cell is drawn: highlighted background and its edge.
    bool IsHighlighted(const ColourCell& cell) const;
    Edge EdgeOf(const ColourCell& cell) const;

    // The colour an end of the selection reports. Cancel: the initial colour.
    // OK on the custom button: customChoice (the colour dialog's answer), or
    // the initial colour when the dialog was cancelled (nullopt). OK otherwise:
    // the current colour.
    int EndColour(bool ok, const std::optional<int>& customChoice) const;
    // True when an OK end must ask the colour dialog first.
    bool NeedsCustomDialog(bool ok) const { return ok && m_current.IsCustom(); }

private:
    int m_nMargin;
    int m_nBoxSize;
    int m_nCustomHeight = 0;
    QRect m_rcWindow;
    QRect m_rcCustom;
    ColourCell m_current = ColourCell::None();
    ColourCell m_chosen = ColourCell::Custom();
    int m_crInitial;
    int m_crCurrent;
};
