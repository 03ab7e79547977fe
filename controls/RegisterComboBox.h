#pragma once
#include "TipComboBox.h"

// A combo box bound to one 16-bit drive register: entry n stands for register
// value n, and the owner fills the entries so. Reads and writes make up to
// ten tries, one request per hold of the comm lock, and show no message: they
// return false and the owner reports. Keeps the tip behaviour of its base.
class CRegisterComboBox : public CTipComboBox {
    Q_OBJECT
public:
    explicit CRegisterComboBox(QWidget* parent = nullptr);

    // Stores the binding; only the register is used by the operations.
    void Configure(int nRegister, int nControlId, int nLower, int nUpper, int nDefault);

    // Reads the register and selects the entry of its value; a value beyond the
    // last entry leaves no selection. False after the last failed try, the
    // selection unchanged.
    bool ReadRegister();
    // Writes the selected index. False without a request when nothing is
    // selected; false after the last failed try, the selection then showing the
    // value the drive still holds (read back once, else the last value known
    // from the drive, else none), so the unwritten choice never looks written.
    bool WriteRegister();

    // The link error of the last failed request (0 before any).
    unsigned long LastErrorCode() const { return m_nLastError; }

    int m_nRegister = 0;
    int m_nControlId = 0;
    int m_nUpper = 0;
    int m_nLower = 0;
    int m_nDefault = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void ShowDriveValue(uint32_t value);

    bool m_bDriveValueKnown = false;
    uint32_t m_nDriveValue = 0;  // the last value read from or written to the drive
    unsigned long m_nLastError = 0;
};
