#pragma once
#include <QBasicTimer>
#include <QListView>

class CTrackingTip;

// The drop-down list of CTipComboBox: an item wider than the list shows its
// whole text in a tip over the item while the pointer rests on it.
class CTipListBox : public QListView {
    Q_OBJECT

public:
    static constexpr int kTipPollMs = 80;  // how soon the tip goes after the pointer leaves or the list closes

    explicit CTipListBox(QWidget* parent = nullptr);

    // True when a text of textWidth pixels does not fit an item of itemWidth
    // (which keeps 3 pixels for the item's margin).
    static bool TextOverflows(int itemWidth, int textWidth) { return itemWidth - 3 < textWidth; }

    CTrackingTip* ToolTip() const { return m_hWndToolTip; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    CTrackingTip* m_hWndToolTip = nullptr;
    QBasicTimer m_timer;  // polls the pointer while the tip shows
};
