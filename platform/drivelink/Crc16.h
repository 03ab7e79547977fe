#pragma once
#include <cstddef>
#include <cstdint>

namespace drivelink {

// Modbus RTU CRC-16 (reflected polynomial 0xA001, initial value 0xFFFF) over
// n bytes. The frame carries it low byte first. Never fails; n = 0 gives 0xFFFF.
uint16_t Crc16(const uint8_t* data, size_t n);

}  // namespace drivelink
