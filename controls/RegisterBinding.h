#pragma once
#include <cstdint>

// The binding of a control to one 16-bit drive register with a range, and the
// value the control last knew the drive to hold. Transfers go through CDriveIo
// with the user's tries (kUserTries) and show no message: they return false
// and keep the link error for the owner.
class CRegisterBinding {
public:
    // Stores the binding; nothing else.
    void Configure(int nRegister, int nControlId, int nLower, int nUpper, int nDefault);

    // The link error of the last failed request (0 before any).
    unsigned long LastErrorCode() const { return m_nLastError; }
    // The last value read from or written to the drive; false when none is known.
    bool KnownDriveValue(uint32_t* value) const;

    int m_nRegister = 0;
    int m_nControlId = 0;
    int m_nUpper = 0;
    int m_nLower = 0;
    int m_nDefault = 0;  // kept for the owner; no operation uses it

protected:
    // Reads the register. False after the last failed try, *value untouched.
    bool ReadDriveValue(uint32_t* value);
    // Writes the register. False after the last failed try.
    bool WriteDriveValue(uint32_t value);
    // After a failed write, what the control should show so that the unwritten
    // value never looks written: the value the drive still holds (read back
    // once), else the last value known from the drive. False when neither is
    // known. m_nLastError keeps the write's error.
    bool HeldDriveValue(uint32_t* value);
    void RememberDriveValue(uint32_t value);

    unsigned long m_nLastError = 0;

private:
    bool m_bDriveValueKnown = false;
    uint32_t m_nDriveValue = 0;  // the last value read from or written to the drive
};
