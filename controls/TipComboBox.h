#pragma once
#include <QBasicTimer>
#include <QComboBox>
#include <QRect>

class CTipListBox;
class CTrackingTip;

// A combo box that shows its whole text in a tip over the box when the text is
// wider than the box, and, through its drop-down list (CTipListBox), the whole
// text of a list item that is wider than the list. Otherwise an ordinary combo
// box.
class CTipComboBox : public QComboBox {
    Q_OBJECT

public:
    static constexpr int kTipPollMs = 80;  // how soon the tip goes after the pointer leaves

    explicit CTipComboBox(QWidget* parent = nullptr);

    // The text area: the client rectangle without the drop button, whose width
    // is taken as a scroll bar's plus 2.
    static QRect TextArea(const QRect& client, int scrollBarWidth);
    // True when a text of textWidth pixels does not fit an area of areaWidth
    // (which keeps 6 pixels for the frame and the text's margins).
    static bool TextOverflows(int areaWidth, int textWidth) { return areaWidth - 6 < textWidth; }

    CTipListBox* ListBox() const { return m_listBox; }
    CTrackingTip* ToolTip() const { return m_hWndToolTip; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QRect TextArea() const;
    // Shows the tip when the text overflows an area under the pointer, else hides it.
    void UpdateTip(const QPoint& pos);

    CTipListBox* m_listBox = nullptr;     // the drop-down list; owned by the combo's popup
    CTrackingTip* m_hWndToolTip = nullptr;
    QBasicTimer m_timer;                  // polls the pointer while the tip shows
};
