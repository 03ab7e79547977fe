#pragma once
#include "shell/core/ParamRecord.h"

#include <QString>

// A parameter record for tests, as the parameter table describes one: the
// code "Hggii" names its group (its first three characters) and its register
// (gg hexadecimal times 256 plus ii decimal; 0 for a code of another form),
// its name is "Name of <code>", and value is both its current value and its
// default. Unsigned unless sign is 1.
inline CParamRecord TestParam(const char* code, int min, int max, int value, int width = 16, int sign = 0)
{
    CParamRecord r;
    r.m_strNum = QString::fromLatin1(code);
    r.m_strGroupNo = r.m_strNum.left(3);
    r.m_strName = QStringLiteral("Name of ") + r.m_strNum;
    bool groupOk = false;
    bool indexOk = false;
    const int group = r.m_strNum.mid(1, 2).toInt(&groupOk, 16);
    const int index = r.m_strNum.mid(3, 2).toInt(&indexOk, 10);
    if (r.m_strNum.size() == 5 && r.m_strNum.startsWith(QLatin1Char('H')) && groupOk && indexOk)
        r.m_nAddress = group * 256 + index;
    r.m_nMin = min;
    r.m_nMax = max;
    r.m_nCurValue = r.m_nDefaultValue = value;
    r.m_nWidth = width;
    r.m_nSign = sign;
    return r;
}
