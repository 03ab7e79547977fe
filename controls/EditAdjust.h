#pragma once
#include "controls/RegisterBinding.h"
#include "controls/ValueCheck.h"

#include <QLineEdit>

#include <optional>

// An edit bound to one 16-bit drive register with a range (CRegisterBinding).
// The owner asks it to read or write; each makes up to ten tries, one request
// per hold of the comm lock, and shows no message for a failed request: it
// returns false and the owner reports. The edit bound as control 1590 (the
// rigidity level) announces every value it shows from the drive with
// RigidityChanged().
//
// An owner that runs the requests on a worker uses the steps alone: the
// typed value (CheckTypedText, then ReportTextFault for a refused text), and
// what to show of the drive afterwards (ShowDriveValue, ShowHeldValue).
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

    // The checks of ValidateText on the text shown, without a box: the fault,
    // and for None the value to write.
    valuecheck::TextFault CheckTypedText(int* value) const;
    // The box of a refused text, and the text it leaves: the whole part of a
    // decimal number, the lower limit for a value out of range.
    void ReportTextFault(valuecheck::TextFault fault);
    // Shows a value from the drive and remembers it as the drive's.
    void ShowDriveValue(int value);
    // After a failed write, so that the unwritten value never looks written:
    // the value the drive still holds (readBack, when it could be read), else
    // the last value known from the drive, else nothing.
    void ShowHeldValue(std::optional<uint32_t> readBack);

signals:
    // Queued, so the owner reads the new text after this control is done.
    void RigidityChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void PostRigidityChanged();
};
