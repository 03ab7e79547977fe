#pragma once
#include <QColor>
#include <QIcon>
#include <QPushButton>
#include <QSize>

#include <cstdint>

class QPainter;

// The program's owner-drawn push button. It draws an icon (an active one and,
// optionally, one for the rest state) beside or above a word-wrapped caption,
// in a flat look that shows its edge only while the mouse is over it or while
// it is pressed, or in a classic three-dimensional look. It keeps six state
// colours. In check-box mode every click toggles a checked state, drawn as
// pressed, before the owner hears the click.
//
// The button takes its kind from the template style of the button it stands
// for: a check-box style (bit 0x02) turns on check-box mode, a default push
// button (type 1) starts as the dialog's default button.
class CImageButton : public QPushButton {
    Q_OBJECT
public:
    // Button types of a dialog template: the low five bits of its style.
    enum TemplateStyle : unsigned {
        BS_PUSHBUTTON = 0x0,
        BS_DEFPUSHBUTTON = 0x1,
        BS_CHECKBOX = 0x2,
        BS_AUTOCHECKBOX = 0x3,
    };

    // Colour slots (SetColor, ShiftColor).
    enum ColorSlot : uint8_t {
        kColorBackHot = 0,    // background while hovered or pressed
        kColorTextHot = 1,    // caption while hovered or pressed
        kColorBackRest = 2,   // background at rest
        kColorTextRest = 3,   // caption at rest and while focused
        kColorBackFocus = 4,  // background while focused, neither hovered nor pressed
        kColorTextFocus = 5,  // kept for the owner; the drawing does not use it
        kColorCount = 6,
    };

    // Image placement (SetAlignment).
    enum Alignment : uint8_t { kImageLeft = 0, kImageAbove = 1, kImageRight = 2 };

    // Results of the setters; a refused argument leaves the state unchanged.
    enum Result : int {
        kOk = 0,
        kIconInfoFailed = 1,  // an icon's picture could not be read
        kBadColorIndex = 3,   // colour index above 5
        kBadAlignment = 4,    // alignment above 2
        kBadColorOffset = 5,  // colour offset outside -255..255
    };

    explicit CImageButton(QWidget* parent = nullptr, unsigned templateStyle = BS_PUSHBUTTON);
    ~CImageButton() override;

    // Replaces the icons by the pictures of two icon ids (restIconId 0: none;
    // only its low 16 bits count), see buttonicons::Load. An id without a
    // picture leaves the button without an image and returns kOk; a picture
    // that cannot be read leaves it without icons and returns kIconInfoFailed.
    int SetIcons(int activeIconId, int restIconId = 0);
    int SetFlat(bool flat, bool repaint = true);
    // kBadAlignment for a value above 2.
    int SetAlignment(uint8_t alignment, bool repaint = true);
    // In check-box mode only: checked := (check != 0). Always returns kOk.
    int SetCheck(int check, bool repaint = true);
    // The checked state, 0 or 1 (always 0 outside check-box mode).
    int GetCheck() const;
    // Slots 0, 2, 4 := the palette's button face, 1, 3, 5 := its button text,
    // as the palette holds them now. A later palette change does not refresh them.
    int ResetColors(bool repaint = true);
    // kBadColorIndex for an index above 5.
    int SetColor(uint8_t index, const QColor& colour, bool repaint = true);
    // Moves all three channels of a slot by one amount: the offset, reduced just
    // enough that no channel leaves 0..255. kBadColorIndex for an index above 5,
    // kBadColorOffset for an offset outside -255..255.
    int ShiftColor(uint8_t index, int16_t offset, bool repaint = true);
    // In flat mode, whether the edge shows on hover and press.
    int EnableBorder(bool border, bool repaint = true);

    // A slot's colour; an invalid colour for an index above 5.
    QColor GetColor(uint8_t index) const;
    bool IsCheckBox() const { return m_bIsCheckBox; }
    bool IsFlat() const { return m_bIsFlat; }
    bool IsHovered() const { return m_bMouseOnButton; }
    uint8_t GetAlignment() const { return m_byAlign; }
    // Size of icon entry 0 or 1; empty when the entry holds no icon.
    QSize IconSize(int entry) const;

    // The colour shift on its own: every channel moved by the same amount, the
    // offset reduced so that none leaves 0..255 ((250, 100, 100) + 30 gives
    // (255, 105, 105)). The offset must lie in -255..255.
    static QColor ShiftedColor(const QColor& colour, int offset);

protected:
    // Fill the rectangle with the state's background colour. Return 0.
    virtual int DrawBackground(QPainter* dc, QRect* rect);
    // The flat look's edge: sunken while pressed, raised otherwise. Return 0.
    virtual int DrawBorder(QPainter* dc, QRect* rect);

    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

    // Ends hover: repaints when a flat button was hovered; otherwise nothing.
    void CancelHover();
    // Gives the keyboard focus to the next tab stop after this button among
    // its parent's controls, or to the parent when there is none.
    void MoveFocusPastDisabled();
    void FreeImages();

private:
    struct IconEntry {
        QIcon icon;
        QSize size;  // empty: no icon
    };

    // Takes the kind of button from a template style (check-box mode, default).
    void PreSubclassWindow(unsigned templateStyle);
    void DrawItem(QPainter& dc);
    // Places and draws the icon; may move the caption rectangle's edges.
    void DrawTheIcon(QPainter& dc, bool hasTitle, const QRect& item, QRect* caption);
    void Repaint(bool repaint);

    bool m_bIsFlat = true;
    bool m_bMouseOnButton = false;
    bool m_bIsPressed = false;   // taken at every drawing
    bool m_bIsFocused = false;   // taken at every drawing
    bool m_bIsDisabled = false;  // taken at every drawing
    bool m_bIsCheckBox = false;
    uint8_t m_byAlign = kImageLeft;
    bool m_bDrawBorder = true;
    QColor m_crColors[kColorCount];
    IconEntry m_csIcons[2];
};
