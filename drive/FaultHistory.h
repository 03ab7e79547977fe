#pragma once
#include <QString>

#include <array>
#include <cstdint>

// One record of the drive's fault history.
struct FaultRecord {
    unsigned m_nCode = 0;  // the low 12 bits of the code register
    int32_t m_nTime = 0;   // time stamp, a signed count of tenths
};

constexpr int kFaultRecords = 10;  // the drive keeps the last ten faults, record 0 the most recent
using FaultHistory = std::array<FaultRecord, kFaultRecords>;

// The code register's low 12 bits name the fault; the bits above carry other things.
constexpr unsigned kFaultCodeMask = 0xFFF;

// "Er.234" for a code register of 0x1234: the low 12 bits, three hexadecimal digits.
QString FaultCodeText(unsigned code);
// "1234.5" for 12345 tenths, "-0.5" for -5.
QString FaultTimeText(int32_t time);
