#pragma once
#include <QComboBox>

// The option editor that a list lays over one of its cells. It ends an edit
// by emitting ListComboEnd() through the event queue: with selectionChanged
// true when the user picks an entry (also the current one), false when it
// loses the focus. Its own drop-down taking the focus is not a loss.
class CListInPlaceCombo : public QComboBox {
    Q_OBJECT
public:
    explicit CListInPlaceCombo(QWidget* parent = nullptr);

signals:
    void ListComboEnd(bool selectionChanged);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void PostComboEnd(bool selectionChanged);
};
