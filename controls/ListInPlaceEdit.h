#pragma once
#include <QLineEdit>

// The number editor that a list lays over one of its cells. It ends an edit
// by emitting ListEditEnd() through the event queue, once when Enter is
// pressed (the key goes no further) and once when it loses the focus, so the
// receiver reads the text only after the editor has finished with the event.
// Esc is not handled. Receivers must tolerate the second end of an Enter.
class CListInPlaceEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CListInPlaceEdit(QWidget* parent = nullptr);

signals:
    void ListEditEnd();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void PostEditEnd();
};
