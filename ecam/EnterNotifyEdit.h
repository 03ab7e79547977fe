#pragma once
#include <QLineEdit>

// An edit that applies its value when the user is done with it: Enter (the
// key goes no further), or leaving it with the mouse or the Tab key, emits
// EnterNotify with the id the owner gave it. Losing the focus to a message
// box or another window does not count.
class CEnterNotifyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CEnterNotifyEdit(QWidget* parent = nullptr);

    int m_nReportId = 0;  // the id EnterNotify reports

signals:
    void EnterNotify(int reportId);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
