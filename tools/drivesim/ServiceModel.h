#pragma once
#include "tools/drivesim/DriveSimulator.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

// What the service windows need of the simulated drive: its run state in the
// status word, the parameter unlock, the fault history with the present fault
// and its reset, live monitor values, the electrical-angle initialisation,
// the encoder calibration and the UV balance with their outcomes, the product
// data and the software reset. Time is the wait clock's (platform/clock), so a
// test that lets seconds pass at once sees the drive take them.
//
// Registers (Hggii):
// - 0x3000 H3000 status word: bits 12-13 hold the run state, written when it
//   changes (other bits and a value someone else wrote stay until then):
//   0 starting up (kStartupMs after a reset), 1 ready, 2 a procedure runs,
//   3 a fault is present.
// - 0x0229 H0241 unlock: kUnlockValue unlocks the protected commands (0x0D03,
//   0x0D0C) until another value is written or the drive restarts. A protected
//   command while locked, and a start while the drive is not ready for it,
//   answer exception kRefusedException and change nothing.
// - Faults: a write of 0x0B21 (0..9; more answers exception 3) selects a
//   record, which 0x0B22 (code, class bits above the low 12) and the pair
//   0x0B23 (time stamp in tenths, word order of 0x0C1A) present
//   kSelectSettleMs later. Record 0 is the present fault (code 0 and time 0
//   while there is none), records 1 to 9 the history, the most recent first:
//   a fault enters the history when it is raised and stays there. 0x0B1C
//   H0B28 holds the present fault too; 1 written to 0x0D01 clears it (record
//   0 reads 0 again, the history keeps it).
// - Monitors of group H0B (speed, DI/DO, position, angle, deviation, AI1/AI2,
//   temperature, phase current, bus voltage, power-on time) move as a drive at
//   standstill does, updated before each request.
// - A register the model keeps up to date (monitors, the fault record shown,
//   the present fault, 0x0D06) keeps what someone else writes into it (a
//   test): the model leaves it alone from then on.
// - 0x0D03 electrical-angle initialisation, 0x0D08 encoder calibration: 1
//   starts a run that reads 1 until it ends: 0 when it succeeded, 2 when the
//   encoder calibration failed; a failed initialisation and a run stopped by a
//   fault stay at 1.
// - UV balance: 0x0D06 reads 1 when ready, 2 while it measures, 0 otherwise;
//   each 1 written to 0x0D0C measures for kUVMeasureMs and puts the ratio
//   (32768 = 1.0) into 0x0120: the first measurement of a pair is coarse, the
//   second gives the ratio set by SetUVRatio.
// - 0x0102 drive model, 0x001F pair encoder resolution in bits (set where the
//   map has none).
// - 0x0D00 software reset: 1 is answered, then the drive answers nothing for
//   kResetMs, then starts up afresh (locked, no present fault, record 0
//   selected), in state 0 for kStartupMs; a quicker drive is SetRestartTimes'.
// - Every time above (the runs, the measurement, the restart) is this one
//   drive's: SetRunTimeScale makes a drive that takes a fraction or a
//   multiple of it, and Runs counts what the drive carried out, however its
//   replies fared.
namespace drivesim {

class ServiceModel {
public:
    static constexpr uint16_t kUnlockValue = 0x5A5A;
    static constexpr uint8_t kRefusedException = 4;
    static constexpr int64_t kSelectSettleMs = 100;
    static constexpr int64_t kAngleInitMs = 8000;
    static constexpr int64_t kEncoderCalibrationMs = 5000;
    static constexpr int64_t kSlowRunMs = 20000;  // a run that outlasts the program's wait
    static constexpr int64_t kUVMeasureMs = 1500;
    static constexpr int64_t kResetMs = 3000;
    static constexpr int64_t kStartupMs = 1000;
    // The faults the runs raise when told to fail with one.
    static constexpr uint16_t kAngleInitFault = 0x0602;
    static constexpr uint16_t kEncoderFault = 0x0740;
    static constexpr uint16_t kDefaultUVRatio = 33227;  // 1.014

    // What the drive carries out when told to.
    enum class Procedure { AngleInit, EncoderCalibration, UVMeasure, SoftwareReset, FaultReset };

    // How the next electrical-angle initialisation or encoder calibration ends.
    enum class Outcome {
        Success,
        Failure,         // initialisation: stays 1 (the shaft must be turned); calibration: 2
        FaultDuringRun,  // half-way a fault stops it; the command stays 1
        Slow,            // succeeds only after kSlowRunMs
    };

    // Sets the model's registers and installs its hooks; the simulator keeps
    // the model alive. Of finds the model installed on a simulator (tests).
    static std::shared_ptr<ServiceModel> Install(DriveSimulator& sim);
    static std::shared_ptr<ServiceModel> Of(const DriveSimulator& sim);

    // For tests.
    void SetAngleInitOutcome(Outcome outcome);
    void SetEncoderCalibrationOutcome(Outcome outcome);
    void SetUVRatio(uint16_t ratio);
    // How long a software reset keeps the drive silent, then starting up (state 0).
    void SetRestartTimes(int64_t silentMs, int64_t startupMs);
    // Every run time (those above, SetRestartTimes' included) times
    // numerator / denominator, from the next run on: a drive quicker or
    // slower than this one.
    void SetRunTimeScale(int64_t numerator, int64_t denominator);
    // How often the drive began procedure since it was installed (a restart
    // keeps the count): a measurement or run begun, a restart, a 1 written
    // to 0x0D01.
    int Runs(Procedure procedure);
    // A fault now: the present fault (record 0), the newest record of the
    // history (record 1), run state 3.
    void RaiseFault(uint16_t code);
    bool IsUnlocked();
    bool IsResetting();
    int Resets();
    int UVMeasurements();

private:
    enum class Run { None, AngleInit, EncoderCalibration, UVMeasure };
    struct Record {
        uint16_t code = 0;  // as the code register shows it
        int32_t time = 0;
    };

    void SetRegisters(DriveSimulator& sim);
    bool OnRequest(DriveSimulator& sim, const LoggedRequest& request);
    void OnWrite(DriveSimulator& sim, uint16_t address, uint16_t value);
    // Under m_mutex: brings runs, reset, selection and state up to now.
    void Update(DriveSimulator& sim, int64_t now);
    void EndRun(DriveSimulator& sim);
    // The present fault and the newest record of the history, raised at time when.
    void PushFault(uint16_t code, int64_t when);
    void Restart(DriveSimulator& sim);
    // Writes a register the model keeps up to date, unless someone else took it over.
    void Publish(DriveSimulator& sim, uint16_t address, uint16_t value);
    void Publish32(DriveSimulator& sim, uint16_t address, uint32_t value);
    void PublishState(DriveSimulator& sim, int64_t now);
    void PublishSelection(DriveSimulator& sim);
    void PublishMonitors(DriveSimulator& sim, int64_t now);
    int RunState(int64_t now) const;
    // Refused before the drive executes it: exception code, or 0 to go on.
    uint8_t Refusal(const LoggedRequest& request, int64_t now) const;
    int32_t PowerOnTenths(int64_t now) const;
    // A run time of this drive, scaled.
    int64_t Scaled(int64_t ms) const { return ms * m_nScaleNumerator / m_nScaleDenominator; }
    void CountRun(Procedure procedure) { ++m_runs[static_cast<size_t>(procedure)]; }

    std::mutex m_mutex;  // guards everything below (hooks run on the simulator's thread, tests call in)
    Outcome m_angleOutcome = Outcome::Success;
    Outcome m_encoderOutcome = Outcome::Success;
    uint16_t m_nUVRatio = kDefaultUVRatio;
    bool m_bUnlocked = false;
    static constexpr int kRecords = 10;  // record 0 the present fault, 1 to 9 the history
    std::array<Record, kRecords - 1> m_history{};  // records 1 to 9
    uint16_t m_nPresentFault = 0;
    int32_t m_nPresentTime = 0;     // when the present fault was raised, tenths of power-on time
    int m_nSelected = 0;            // the record 0x0B22/0x0B23 present
    int m_nPendingSelect = -1;      // selected, not presented yet
    int64_t m_nSelectAtMs = 0;
    Run m_run = Run::None;
    Outcome m_runOutcome = Outcome::Success;
    int64_t m_nRunStartMs = 0;
    int64_t m_nRunEndMs = 0;
    int m_nUVMeasurements = 0;
    int64_t m_nResetUntilMs = -1;   // >= 0 while the drive restarts
    int64_t m_nStartedAtMs = 0;     // the end of the last restart
    int m_nResets = 0;
    int64_t m_nResetMs = kResetMs;
    int64_t m_nStartupMs = kStartupMs;
    int64_t m_nStartupNowMs = kStartupMs;  // the running restart's, scaled
    int64_t m_nScaleNumerator = 1;
    int64_t m_nScaleDenominator = 1;
    std::array<int, 5> m_runs{};   // by Procedure
    int m_nPublishedState = -1;     // the run state last written into 0x3000
    // Each register the model keeps up to date: the mark of its last write,
    // and whether someone else (a test, the program) wrote it since, who then
    // keeps what was written.
    struct Published {
        uint64_t mark = 0;
        bool takenOver = false;
    };
    std::map<uint16_t, Published> m_published;
};

}  // namespace drivesim
