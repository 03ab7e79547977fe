/*
 * Supplies the shared fixture's helpers: the shipped records, filtered by group or looked up by
 * code, and sample values for them; SetUp then loads the simulated drive with the parameter table
 * file under the program directory.
 */
#include "tests/params/ParamTransferFixture.h"

#include "tests/support/ShippedParameters.h"

#include "shell/core/SysParam.h"

#include <algorithm>

const QList<CParamRecord>& ParamTransferFixture::ShippedParameters()
{
    return ::ShippedParameters();
}

QList<CParamRecord> ParamTransferFixture::Group(const QString& group)
{
    QList<CParamRecord> out;
    for (const CParamRecord& r : ShippedParameters())
        if (r.m_strGroupNo == group)
            out << r;
    return out;
}

CParamRecord ParamTransferFixture::Record(const QString& code)
{
    return ShippedRecord(code);
}

CParamRecord ParamTransferFixture::Record(const QString& code, int value)
{
    CParamRecord r = Record(code);
    r.m_nCurValue = value;
    return r;
}

int ParamTransferFixture::Sample(const CParamRecord& r, int i)
{
    const long long lo = r.m_nMin;
    const long long hi = r.m_nMax;
    long long v;
    // Wide 32-bit ranges get 0x10000 + 0x135*(i+1), so i=0 gives 0x10135; ranges with negatives
    // start at the minimum; others step from the minimum and wrap, e.g. 0..5 with i=5 gives 0; all
    // are clamped.
    if (r.m_nWidth == 32 && hi >= 0x20000)
        v = 0x10000 + 0x135LL * (i + 1);
    else if (lo < 0)
        v = lo + i;
    else
        v = lo + (i + 1) % (hi - lo + 1);
    return static_cast<int>(std::clamp(v, lo, hi));
}

void ParamTransferFixture::SetUp()
{
    // Checked before the drive starts, so an empty table stops the test at once.
    ASSERT_FALSE(ShippedParameters().isEmpty()) << "the shipped database did not load";
    DriveFixture::SetUp();
    std::string error;
    const QString table = qEnvironmentVariable("VELMORA_PROGRAM_DIR") + QStringLiteral("/data/parameters.tsv");
    ASSERT_TRUE(Sim().LoadParameterTable(table.toStdString(), &error)) << error;
}
