#pragma once
#include <cstdint>

class CSysParam;

// Register transfers of the register-bound controls, after the drive access
// rule: each try is one request under the comm lock, released before the
// result is judged; tries follow each other without a pause, so other threads'
// requests can run in between.
namespace regio {

// A value typed or chosen on the user's behalf gets this many tries.
constexpr int kUserTries = 10;

// Reads register `address` (one register) or the 32-bit pair at `address` in
// the drive's word order (twoRegisters), with up to `tries` tries. True with
// *value set; on failure *value is untouched and *errorCode (when given) holds
// the link error of the last try.
bool Read(CSysParam& sys, unsigned address, bool twoRegisters, int tries, uint32_t* value,
          unsigned long* errorCode = nullptr);

// Writes one register (its low 16 bits) or a 32-bit pair, with up to `tries`
// tries. False after the last failed try, with *errorCode (when given) set as
// for Read.
bool Write(CSysParam& sys, unsigned address, bool twoRegisters, uint32_t value, int tries,
           unsigned long* errorCode = nullptr);

}  // namespace regio
