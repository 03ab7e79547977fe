#pragma once
#include "controls/ColourPopupGrid.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class CColourPicker;
class QPainter;

// The colour picker's pop-up: a borderless window with the custom-colour
// button on top and the grid of 40 named colours below. It holds the mouse and
// the keyboard while it is open; the first button release ends it (inside the
// window: accepted, outside: cancelled), so do Enter and Esc. It reports the
// end to its picker and deletes itself. One object per opening, made by the
// picker as its child.
class CColourPopup : public QWidget {
    Q_OBJECT
public:
    // Opens at the screen point p (moved to stay on the screen) with the
    // picker's colour; szCustomText labels the custom-colour button.
    CColourPopup(const QPoint& p, int crColour, CColourPicker* pParentWnd, const QString& szCustomText);
    ~CColourPopup() override;

    // The layout and selection behind the window (read by tests and painting).
    const ColourPopupGrid& Grid() const { return m_grid; }

    // Ends the choice: an accepted end on the custom button first asks the
    // colour dialog (cancelling it reports the initial colour); then the
    // picker is told, and the pop-up closes and deletes itself. Only the first
    // call counts.
    void EndSelection(bool bOk);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void ChangeSelection(const ColourCell& target);
    void DrawCell(QPainter& painter, const ColourCell& cell);
    void DrawCustom(QPainter& painter);

    ColourPopupGrid m_grid;
    QPointer<CColourPicker> m_pParent;
    QString m_strCustomText;
    QStringList m_strNames;  // colour names in the language active at opening
    bool m_bEnded = false;
};
