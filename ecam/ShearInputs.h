#pragma once
#include "ecam/engine/ShearCam.h"
#include "shell/core/ParamRecord.h"

#include <QList>
#include <QStringList>

// The shear designers' inputs from the parameter table: each input takes the
// current value (raw units, as a signed 32-bit integer) of every record with
// its code, scaled, so a later record with the same code wins; a code the
// table lacks leaves its input as it was.
namespace shearinputs {

// The flying shear's inputs read from the drive before a computation, in this order.
QStringList FlyingDriveCodes();  // H1306, H1316, H1400, H1404, H1405, H1406
// H1306 x 0.1 m/min, H1316 x 0.001 mm, H1400 x 0.001 mm, H1404 x 0.01 degree,
// H1405 x 0.1 degree, H1406 knives.
void LoadFlying(const QList<CParamRecord>& table, shearcam::FlyingShear* shear);
// H1402 and H1403, in table order; the walk ends once both were found.
void ReadFlyingGearRatio(const QList<CParamRecord>& table, double* numerator, double* denominator);

// H1306, H1316, H1504, H1506, H1507, H1509, H1510, H1513, H1514, H1515.
QStringList ChasingDriveCodes();
// H1510 ms, H1504 x 0.001 mm, H1507 x 0.01, H1306 x 0.1 m/min, H1316 x 0.001 mm,
// H1506, H1509 (0: the cut time sets the synchronous length), H1513, H1514 rpm, H1515 ms.
void LoadChasing(const QList<CParamRecord>& table, shearcam::ChasingShear* shear);
// H1500 x 0.001 mm lead, H1502 numerator, H1503 denominator; the walk ends once all three were found.
void ReadChasingDriveTrain(const QList<CParamRecord>& table, shearcam::DriveTrain* train);

// The records to read from the drive: for each code in order, every record
// of the table with it, in table order, with its index in the table.
struct IndexedRecord {
    int index;
    CParamRecord record;
};
QList<IndexedRecord> DriveRecords(const QList<CParamRecord>& table, const QStringList& codes);

// H1306 as the line-speed edit puts it into the table: the first record with
// the code gets trunc(speed * 10). False when the table has none.
bool StoreLineSpeed(QList<CParamRecord>* table, double speed);

}  // namespace shearinputs
