#pragma once
#include "controls/RegisterBinding.h"
#include "controls/TipComboBox.h"

#include <optional>

// A combo box bound to one 16-bit drive register: entry n stands for register
// value n, and the owner fills the entries so. Reads and writes make up to
// ten tries, one request per hold of the comm lock, and show no message: they
// return false and the owner reports. Of the binding (CRegisterBinding) only
// the register is used. Keeps the tip behaviour of its base.
class CRegisterComboBox : public CTipComboBox, public CRegisterBinding {
    Q_OBJECT
public:
    explicit CRegisterComboBox(QWidget* parent = nullptr);

    // Reads the register and selects the entry of its value; a value beyond the
    // last entry leaves no selection and shows as unknown ("Unknown (7)").
    // False after the last failed try, the selection unchanged.
    bool ReadRegister();
    // Writes the selected index; without a selection, an unknown value read
    // from the drive goes back unchanged. False without a request when there is
    // neither (never 0xFFFF); false after the last failed try, the selection
    // then showing the value the drive still holds (read back once, else the
    // last value known from the drive, else none), so the unwritten choice
    // never looks written.
    bool WriteRegister();

    // The steps of an owner that runs the requests on a worker: the value a
    // write sends (nothing when there is neither a selection nor an unknown
    // value read), a value from the drive to show, and what to show after a
    // failed write (the value read back, else the last known, else none).
    std::optional<uint32_t> ValueToWrite() const;
    void ShowDriveValue(uint32_t value);
    void ShowHeldValue(std::optional<uint32_t> readBack);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::optional<uint32_t> m_unknownValue;  // a value read that no entry stands for
};
