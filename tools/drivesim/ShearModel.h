#pragma once
#include "tools/drivesim/DriveSimulator.h"

#include <cstdint>
#include <memory>
#include <mutex>

// What the shear designers need of the simulated drive: a flying-shear and
// chasing-shear machine in the shear parameters (groups H13, H14, H15), the
// shear simulation and its line speed, and DI/DO state words that follow the
// terminals' functions while the simulation runs.
//
// Registers (Hggii):
// - 0x1300 H1300 cam mode (the designers' commands write 1 or 2).
// - 0x1305 H1305 shear simulation: 1 runs the material at the line speed of
//   0x1306 H1306 (0.1 m/min, 16 bits) from the moment it is written; 0 stops it.
// - The machine: two knives on a 600 mm cutter with a 60 degree synchronous
//   zone and a 180 degree waiting position; a 1000 mm stroke carriage on a
//   50 mm lead with 50 % synchronous length; order 1 cuts 2000 mm, 100 pieces.
// - DI/DO function and logic registers H0302..H0321, H0400..H0415: a shear
//   assignment where the map holds none (a table already loaded keeps its own).
// - 0x0B03 H0B03 and 0x0B05 H0B05: bit i is the level of terminal i + 1. A
//   function active gives the level its logic names (logic 0 low, else high).
//   Active: servo enable and servo ready always; while the simulation runs
//   cam enable, cam engaged, motor rotating, the synchronous zone around each
//   cut point, the cut signal in the first quarter of it, order nearly
//   complete and order complete as the cuts of order 1 count up; at rest zero
//   speed and positioning complete. At rest a state word that someone else
//   wrote (a test) keeps its value; a running simulation takes it over.
namespace drivesim {

class ShearModel {
public:
    static constexpr uint16_t kCamMode = 0x1300;
    static constexpr uint16_t kSimulation = 0x1305;
    static constexpr uint16_t kLineSpeed = 0x1306;
    static constexpr uint16_t kDiStates = 0x0B03;
    static constexpr uint16_t kDoStates = 0x0B05;

    // Sets the registers and installs the hooks; the simulator keeps the model alive.
    static std::shared_ptr<ShearModel> Install(DriveSimulator& sim);

    // For tests: whether the simulation runs, and the material it has run, mm.
    bool IsRunning();
    double MaterialMm(int64_t nowMs);

private:
    void SetRegisters(DriveSimulator& sim);
    void OnWrite(DriveSimulator& sim, uint16_t address, uint16_t value);
    // The state words from the material run so far; with m_mutex held.
    void Update(DriveSimulator& sim);
    // Writes a state word unless someone else wrote it since (at rest only).
    void Publish(DriveSimulator& sim, uint16_t address, uint16_t value, bool takeOver);
    double MaterialLocked(int64_t nowMs) const;

    struct Published {
        int value = -1;  // -1: nothing published yet
        bool ours = true;
    };

    std::mutex m_mutex;  // guards everything below (hooks run on the simulator's thread, tests read)
    bool m_bRunning = false;
    int64_t m_nSegmentStartMs = 0;  // since the last change of speed or state
    double m_dSegmentStartMm = 0.0;
    double m_dSpeed = 0.0;          // m/min
    Published m_di;
    Published m_do;
};

}  // namespace drivesim
