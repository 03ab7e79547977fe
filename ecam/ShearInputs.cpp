/*
 * Maps parameter-table records onto the flying and chasing shear designers' inputs by matching
 * each record's code, and lists the codes to read from the drive before a computation. The loaders
 * walk the whole table and scale each record's integer m_nCurValue into a field of the shear
 * struct. The two ratio readers stop early, once every code they want has been seen. DriveRecords
 * pairs each wanted code with the table indexes of its records. StoreLineSpeed goes the other way,
 * turning a line speed back into the raw value in the table.
 */
#include "ecam/ShearInputs.h"

namespace shearinputs {

namespace {

// Both shears read line speed and cut length from these same two codes, in their code lists and in
// their loaders.
const QString kLineSpeed = QStringLiteral("H1306");
const QString kCutLength = QStringLiteral("H1316");

}  // namespace

// DriveRecords follows this order, so the records it returns come grouped code by code in the
// order listed here.
QStringList FlyingDriveCodes()
{
    return {kLineSpeed, kCutLength, QStringLiteral("H1400"), QStringLiteral("H1404"), QStringLiteral("H1405"),
            QStringLiteral("H1406")};
}

void LoadFlying(const QList<CParamRecord>& table, shearcam::FlyingShear* shear)
{
    for (const CParamRecord& r : table) {
        // Converted once, so each scale factor is applied in floating point; for example, a raw
        // H1306 of 1234 gives a lineSpeed of 123.4.
        const double value = r.m_nCurValue;
        if (r.m_strNum == kLineSpeed)
            shear->lineSpeed = value * 0.1;
        else if (r.m_strNum == kCutLength)
            shear->orderLength = value * 0.001;
        else if (r.m_strNum == QLatin1String("H1400"))
            shear->circumference = value * 0.001;
        else if (r.m_strNum == QLatin1String("H1404"))
            shear->syncAngle = value * 0.01;
        else if (r.m_strNum == QLatin1String("H1405"))
            shear->waitAngle = value * 0.1;
        else if (r.m_strNum == QLatin1String("H1406"))
            shear->knives = unsigned(r.m_nCurValue);
    }
}

void ReadFlyingGearRatio(const QList<CParamRecord>& table, double* numerator, double* denominator)
{
    // The walk stops only at the first record seen after both codes have turned up; until then a
    // later duplicate overwrites, so two H1402 records before any H1403 leave the second value.
    bool haveNumerator = false;
    bool haveDenominator = false;
    for (const CParamRecord& r : table) {
        // Tested at the top of each pass, so the record that completes the pair is stored before
        // the walk ends; an output whose code never appears is left untouched.
        if (haveNumerator && haveDenominator)
            break;
        if (r.m_strNum == QLatin1String("H1402")) {
            *numerator = r.m_nCurValue;
            haveNumerator = true;
        } else if (r.m_strNum == QLatin1String("H1403")) {
            *denominator = r.m_nCurValue;
            haveDenominator = true;
        }
    }
}

QStringList ChasingDriveCodes()
{
    return {kLineSpeed,
            kCutLength,
            QStringLiteral("H1504"),
            QStringLiteral("H1506"),
            QStringLiteral("H1507"),
            QStringLiteral("H1509"),
            QStringLiteral("H1510"),
            QStringLiteral("H1513"),
            QStringLiteral("H1514"),
            QStringLiteral("H1515")};
}

void LoadChasing(const QList<CParamRecord>& table, shearcam::ChasingShear* shear)
{
    for (const CParamRecord& r : table) {
        const double value = r.m_nCurValue;
        // There is no early exit, so the last record with each code wins; H1509 is stored inverted
        // (raw 0 sets useCutTime true, any other value sets it false), and H1510, H1506, H1513,
        // H1514 and H1515 are taken without scaling.
        if (r.m_strNum == QLatin1String("H1510"))
            shear->cutTime = value;
        else if (r.m_strNum == QLatin1String("H1504"))
            shear->stroke = value * 0.001;
        else if (r.m_strNum == QLatin1String("H1507"))
            shear->syncRatio = value * 0.01;
        else if (r.m_strNum == kLineSpeed)
            shear->lineSpeed = value * 0.1;
        else if (r.m_strNum == kCutLength)
            shear->cutLength = value * 0.001;
        else if (r.m_strNum == QLatin1String("H1506"))
            shear->switchCoef = value;
        else if (r.m_strNum == QLatin1String("H1509"))
            shear->useCutTime = r.m_nCurValue == 0;
        else if (r.m_strNum == QLatin1String("H1513"))
            shear->returnMode = r.m_nCurValue;
        else if (r.m_strNum == QLatin1String("H1514"))
            shear->returnSpeed = r.m_nCurValue;
        else if (r.m_strNum == QLatin1String("H1515"))
            shear->returnRamp = r.m_nCurValue;
    }
}

void ReadChasingDriveTrain(const QList<CParamRecord>& table, shearcam::DriveTrain* train)
{
    // All three codes must be seen before the walk stops; the lead is scaled by 0.001 (a raw 2500
    // gives 2.5), while the ratio terms are taken raw.
    bool haveLead = false;
    bool haveNumerator = false;
    bool haveDenominator = false;
    for (const CParamRecord& r : table) {
        if (haveLead && haveNumerator && haveDenominator)
            break;
        if (r.m_strNum == QLatin1String("H1500")) {
            train->lead = r.m_nCurValue * 0.001;
            haveLead = true;
        } else if (r.m_strNum == QLatin1String("H1502")) {
            train->numerator = r.m_nCurValue;
            haveNumerator = true;
        } else if (r.m_strNum == QLatin1String("H1503")) {
            train->denominator = r.m_nCurValue;
            haveDenominator = true;
        }
    }
}

// The outer loop is over codes and the inner over the table: for codes {A, B} and a table [B, A,
// A] the result is (1, A), (2, A), (0, B). A code the table lacks adds nothing, and a code listed
// twice repeats its records.
QList<IndexedRecord> DriveRecords(const QList<CParamRecord>& table, const QStringList& codes)
{
    QList<IndexedRecord> out;
    for (const QString& code : codes)
        for (int i = 0; i < table.size(); ++i)
            if (table[i].m_strNum == code)
                out.append({i, table[i]});
    return out;
}

// Reverses the loaders' 0.1 scale; int() truncates toward zero, so 12.39 is stored as 123 and
// -1.25 as -12.
bool StoreLineSpeed(QList<CParamRecord>* table, double speed)
{
    for (CParamRecord& r : *table) {
        // Only the first record with the code is updated; any later record with the same code
        // keeps its old value.
        if (r.m_strNum == kLineSpeed) {
            r.m_nCurValue = int(speed * 10.0);
            return true;
        }
    }
    return false;
}

}  // namespace shearinputs
