#pragma once
#include "controls/RegisterBinding.h"

#include <QLineEdit>

// An edit bound to one 16-bit drive register with a range (CRegisterBinding).
// The owner asks it to read or write; each makes up to ten tries, one request
// per hold of the comm lock, and shows no message for a failed request: it
// returns false and the owner reports. The edit bound as control 1590 (the
// rigidity level) announces every value it shows from the drive with
// RigidityChanged().
class CEditAdjust : public QLineEdit, public CRegisterBinding {
    Q_OBJECT
public:
    // The control id whose values drive the rigidity bar of the gain window.
    static constexpr int kRigidityControlId = 1590;

    explicit CEditAdjust(QWidget* parent = nullptr);

    // Reads the register. True: the text shows the value ("%d"). False after
    // the last failed try, the text unchanged.
    bool ReadRegister();
    // Checks the text (ValidateText) and writes its value. False without a
    // request when the text is refused; false after the last failed try, the
    // text then showing the value the drive still holds (read back once, else
    // the last value known from the drive, else empty) so the unwritten value
    // never looks written. True: the text shows the value written.
    bool WriteRegister();
    // The typed-number checks in order: empty, decimal point (the text becomes
    // its whole part), a text other than "0" that reads as 0, range (the text
    // becomes the lower limit). Shows the box of the first that fails and
    // returns false; true when all pass.
    bool ValidateText(QString text);

signals:
    // Queued, so the owner reads the new text after this control is done.
    void RigidityChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Shows a value from the drive and remembers it as the drive's.
    void ShowDriveValue(int value);
    void PostRigidityChanged();
};
