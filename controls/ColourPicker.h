#pragma once
#include <QPushButton>
#include <QRect>

class QPainter;

// A push button that shows a colour swatch with a drop-down arrow. A click
// opens a CColourPopup under it; an accepted choice stores the colour,
// repaints the button and emits ColourChanged(), even when the colour is the
// same as before. A cancelled pop-up changes nothing and emits nothing.
// Colours are 0x00BBGGRR ints (ColorRef.h), the form dialogs keep them in.
class CColourPicker : public QPushButton {
    Q_OBJECT
public:
    explicit CColourPicker(QWidget* parent = nullptr);
    ~CColourPicker() override;

    // Stores the swatch colour and repaints at once.
    void SetColour(int crColour);
    int GetColour() const { return m_crColourBk; }
    // Stores the caption colour and repaints at once.
    void SetTextColour(int crColour);
    int GetTextColour() const { return m_crColourText; }
    // True from the click that opens the pop-up until the pop-up ends; the
    // button draws pushed meanwhile.
    bool IsActive() const { return m_bActive; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Opens the pop-up under the button (the reaction to a click).
    void OnClicked();
    // The pop-up's accepted end: stores the colour, then emits ColourChanged().
    void OnSelEndOK(int crColour);
    // The pop-up's cancelled end: puts back the colour it was opened with.
    void OnSelEndCancel(int crColour);

signals:
    // After every accepted choice; the owner reads the colour back with
    // DDX_ColourPicker.
    void ColourChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Fixes the height to the arrow and its edges and the minimum width to two arrows.
    void SetWindowSize();
    void DrawItem(QPainter& painter);

    int m_crColourBk;    // swatch colour, 0x00BBGGRR
    int m_crColourText;  // caption colour, 0x00BBGGRR
    bool m_bActive = false;
    int m_nArrowSize = 0;
    QRect m_ArrowRect;   // client coordinates
};

// The data exchange of a picker with an int member holding its colour.
// bSaveAndValidate false: the picker shows crColour; true: crColour := the
// picker's colour. The picker is the child of pOwner whose control id is nIDC
// (ControlId.h). Returns false, and leaves both sides alone, when pOwner has
// no picker with that id.
bool DDX_ColourPicker(bool bSaveAndValidate, QWidget* pOwner, int nIDC, int& crColour);
// The same with the picker itself.
void DDX_ColourPicker(bool bSaveAndValidate, CColourPicker& picker, int& crColour);
