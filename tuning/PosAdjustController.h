#pragma once
#include "shell/core/DriveIo.h"
#include "tuning/DriveWrites.h"
#include "tuning/LinkLossTelling.h"

#include <QString>
#include <QVector>

#include <cstdint>

class CSysParam;

// The six loop settings of the positioning adjustment, in display units.
struct PosGains {
    double torqueFilter = 0;  // 0x0705 x 0.01 ms
    double speedGain = 0;     // 0x0800 x 0.1 Hz
    double speedIntegral = 0; // 0x0801 x 0.01 ms
    double positionGain = 0;  // 0x0802 x 0.1 Hz
    double inertiaRatio = 0;  // 0x080F x 0.01
    unsigned rigidity = 0;    // 0x0905
};

// The test move: out by the displacement and back by its negation.
struct PosTestSettings {
    int displacement = 0;    // 0x110C, 32-bit, pulses
    unsigned accelTime = 0;  // 0x110F, ms
    unsigned waitTime = 0;   // 0x1110, ms
    unsigned maxSpeed = 0;   // 0x110E, rpm
    bool continuous = false; // 0x1100: 0 single move, 1 continuous moves
};

// A typed value outside the range the dialog accepts: which field, its limits.
struct PosFieldFault {
    int controlId = 0;  // 0: no fault
    double lower = 0;
    double upper = 0;
};

// The drive sequences of the positioning adjustment for old drives: the
// registers it saves at opening and puts back at closing, the conversion of
// the move times to milliseconds, the preparation of the drive, the loop and
// move settings, and the command word 0x3100 (servo on, start, stop, servo off).
//
// Only the registers whose read at opening succeeded are written back, with
// one exception: a servo this window switched on is switched off (0x3100 = 0
// in its place), whatever was read at opening. Time
// values that a conversion to milliseconds would push past 16 bits refuse the
// whole conversion: the drive keeps its time unit and the test move is not
// offered. Every request is made once and the results of writes are not
// looked at, as the drive's test settings are a best effort of their own;
// only the start's is, read back when its reply was lost (WriteStart).
class CPosAdjustController {
public:
    struct Saved {
        unsigned address = 0;
        int width = 16;       // 16 one register, 32 a pair in the drive's word order
        bool read = false;    // the read at opening succeeded
        uint32_t value = 0;
    };
    enum class Conversion { NotNeeded, Converted, Refused, Unreadable };
    // What became of a servo on or a start of the test move.
    enum class Command {
        Done,                    // confirmed, read back as taken; a servo on whose reply was lost (it moves nothing)
        Refused,                 // the drive refused it (Error(): its exception): nothing changed
        RefusedByEmergencyStop,  // refused, and the drive's emergency stop reads engaged
        NotTaken,                // a start that did not reach the drive, or its state shows it was not taken
        Unconfirmed,             // a start whose state cannot tell: it was stopped (the stop confirmed)
        UnconfirmedNotStopped,   // the same, and the stop was not confirmed either: the motor may move
    };
    struct Opening {
        Conversion conversion = Conversion::NotNeeded;
        unsigned refusedValue = 0;  // the time that would not fit (Refused)
        PosTestSettings settings;
        PosGains gains;
        bool completed = false;     // false: stopped before its end
    };

    static constexpr int kPrepareSettleMs = 1000;  // after 0x0C0D = 0, before the preparation values
    static constexpr int kServoOnSettleMs = 100;   // after 0x1710 = 1, before servo on

    explicit CPosAdjustController(CSysParam& sys);

    // The whole opening sequence: save, convert, read settings and gains,
    // prepare. Safe to run on a worker with its stop check.
    Opening Open(const CStopCheck& stop = CStopCheck());

    void SaveDriveRegisters(const CStopCheck& stop = CStopCheck());
    Conversion ConvertTimeUnits(unsigned* refusedValue = nullptr);
    PosTestSettings ReadTestSettings();
    PosGains ReadGains();
    // False when stop ended the pause (the preparation values are then not written).
    bool PrepareDrive(const CStopCheck& stop = CStopCheck());

    void WriteGains(const PosGains& gains);
    void WriteTestParams(const PosTestSettings& settings);
    // The move settings, 0x1710 = 1, a pause, servo on: Done or a refusal.
    Command ServoOn(const PosTestSettings& settings);
    bool HasSwitchedServoOn() const { return m_bServoSwitchedOn; }
    void ServoOff();
    // The start of the test move; IsTestRunning then tells whether it runs
    // (confirmed, or read back as taken). A start the drive's state cannot
    // confirm is stopped at once, as a move nobody knows of must not go on.
    Command StartTest();
    // The link error of the last refused or unconfirmed command.
    unsigned long Error() const { return m_nError; }
    void StopTest();
    bool IsTestRunning() const { return m_bTestRunning; }
    // Stops a running test move, then writes back every saved register that
    // was read (0x3100 = 0 when this window switched the servo on). Returns the
    // writes the drive did not confirm, in order.
    DriveWrites Restore();

    const QVector<Saved>& SavedRegisters() const { return m_arrSaved; }

    // Range checks of the typed values (the dialog's data exchange).
    static PosFieldFault CheckGains(const PosGains& gains);
    static PosFieldFault CheckTestSettings(const PosTestSettings& settings);
    // value x factor to the nearest whole unit, or -1 when it does not fit 16 bits.
    static int ToRegister(double value, double factor);

private:
    CSysParam& m_sys;
    QVector<Saved> m_arrSaved;
    UserReadTries m_readTries;  // of the values read for the user, on the worker
    bool m_bTestRunning = false;
    bool m_bServoSwitchedOn = false;  // this window wrote servo on (whatever the drive answered)
    unsigned long m_nError = 0;
    // A refusal: by the emergency stop when the drive says it is not ready (exception 4) and the stop reads engaged.
    Command Refusal(CDriveIo& io, unsigned long error);
};
