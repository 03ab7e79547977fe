#pragma once
#include <QString>

// The words the user reads for an error code of the drive link
// (CModbusRTU::GetLastErrorCode, docs/drive-link.md), in the interface
// language: "illegal data address" for 2. A Modbus exception code without a
// text of its own and an unknown code get a general text. Any thread.
QString LinkErrorWords(unsigned long code);
