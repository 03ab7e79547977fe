/*
 * Formats fault records for display: the masked code in hexadecimal, the time in tenths.
 */
#include "drive/FaultHistory.h"

#include "shell/core/LangText.h"

QString FaultCodeText(unsigned code)
{
    return StrFormat("Er.%03X", code & kFaultCodeMask);
}

QString FaultTimeText(int32_t time)
{
    return StrFormat("%.1f", time * 0.1);
}
