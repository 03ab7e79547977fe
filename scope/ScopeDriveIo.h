#pragma once
#include "shell/core/ParamRecord.h"

#include <cstdint>

// The new oscilloscope's register requests: each try takes the comm lock for
// exactly one request, tries follow without a pause, and the error of the
// last failed try is kept for the caller's message.
namespace scopeio {

struct Result {
    bool ok = false;
    uint32_t value = 0;
    unsigned long error = 0;  // the link's error code after the last failed try
};

// Function 0x03, one register.
Result ReadRegister(int address, int tries);
// Function 0x06.
Result WriteRegister(int address, uint16_t value, int tries);
// A parameter by its width: one register for 16, two in the drive's word
// order for 32. Any other width fails every try. The value comes as the
// drive sends it (a 16-bit value is not sign-extended).
Result ReadParameter(const CParamRecord& record, int tries);
Result WriteParameter(const CParamRecord& record, int value, int tries);

}  // namespace scopeio
