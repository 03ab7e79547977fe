#include "tools/drivesim/LinkRegisters.h"

#include <array>
#include <iterator>
#include <memory>
#include <optional>

namespace drivesim {

namespace {

struct LinkRow {
    uint16_t address;
    uint16_t oldDrive;
    uint16_t newDrive;
};

// One row per register: address, old-generation value, new-generation value.
constexpr LinkRow kLinkRows[] = {
    {0x0000, 14000, 14000},    // H0000 motor model: 14000, the user-defined motor, as the parameter table says
    {0x0002, 0, 0},            // H0002 non-standard number: 0 is the standard firmware
    // H0100 function-code version: its read proves the connection. Both have
    // thousands digit 6, which the positioning adjustment of old drives needs.
    {0x0100, 6015, 6123},
    {0x0101, 0x0215, 0x0215},  // H0101 FPGA version, shown in the status bar
    {kWordOrderRegister, 0, 0},// H0C26 word order: 0 puts the low word at the lower address
    {0x0229, 0, 0},            // access/unlock register: written before protected commands
    {0x0D05, 0, 0},            // H0D05 emergency stop state: 0 released; the toolbar mirrors it
    {0x1300, 0, 0},            // H1300 cam mode: the cam commands write 1 (flying) or 2 (chasing shear)
    {0x3000, 0x1000, 0x1000},  // drive mode word: bits 12-13 select the mode, bit 12 set here
    {0x3209, 500, 8000},       // capture sample rate: 1000 or more marks a new-generation drive
    {0x3214, 0, 0},            // capture control: the program writes 2 to stop a capture
};

}  // namespace

std::vector<LinkRegister> LinkRegisters(Generation generation)
{
    std::vector<LinkRegister> out;
    for (const LinkRow& row : kLinkRows)
        out.push_back({row.address, generation == Generation::New ? row.newDrive : row.oldDrive});
    return out;
}

bool IsLinkRegister(uint16_t address)
{
    for (const LinkRow& row : kLinkRows) {
        if (row.address == address)
            return true;
    }
    return false;
}

namespace {

constexpr uint16_t kEmergencyStop = 0x0D05;
constexpr uint8_t kWriteSingle = 0x06;
constexpr uint8_t kWriteMultiple = 0x10;
// A start the drive refuses: slave device failure, as to one it is not ready for.
constexpr int kRefused = 4;

struct RegisterValue {
    uint16_t address;
    uint16_t value;
};

// Servo on and motion starts: refused while the stop is engaged.
constexpr RegisterValue kMotionStarts[] = {
    {0x0D0B, 0x01}, {0x0D0B, 0x11}, {0x0D0B, 0x21},     // JOG, new drives: servo on, either direction
    {0x0D02, 0x01}, {0x0D02, 0x11}, {0x0D02, 0x21},     // inertia identification, new drives
    {0x7001, 1},    {0x7001, 4},    {0x7001, 8},        // JOG, old drives: servo on, either direction
    {0x7002, 1},    {0x7002, 2},    {0x7002, 4},        // inertia identification, old drives
    {0x3100, 0x0100}, {0x3100, 0x0300},                 // positioning: servo on, test move
    {0x2F08, 1},                                        // servo of the test run and the mechanical analysis
    {0x2F0B, 1},    {0x2F0B, 2},    {0x2F17, 1}, {0x2F17, 2},  // test run: JOG and move
    {0x2F36, 1},                                        // the analysis's excitation
};

// The drive's own servo-off commands, carried out when the stop engages.
constexpr RegisterValue kServoOff[] = {
    {0x0D0B, 0x41}, {0x0D02, 0x41}, {0x7001, 2}, {0x7002, 16}, {0x3100, 0}, {0x2F08, 0},
};

// Two-bit state fields whose "ready" (1) reads "not ready" (0) while the stop is engaged.
struct StateField {
    uint16_t address;
    int shift;
};
constexpr StateField kStateFields[] = {
    {0x3000, 12},  // the run state of the status word
    {0x2F1C, 14},  // the test state of the test function's status word
};
constexpr uint16_t kReady = 1;
constexpr uint16_t kNotReady = 0;

uint16_t FieldOf(uint16_t word, int shift)
{
    return static_cast<uint16_t>((word >> shift) & 3);
}

uint16_t WithField(uint16_t word, int shift, uint16_t field)
{
    return static_cast<uint16_t>((word & ~(3u << shift)) | (unsigned(field) << shift));
}

bool StartsMotion(const LoggedRequest& request)
{
    if (request.function != kWriteSingle && request.function != kWriteMultiple)
        return false;
    for (size_t i = 0; i < request.values.size(); ++i) {
        const uint16_t address = static_cast<uint16_t>(request.address + i);
        for (const RegisterValue& start : kMotionStarts) {
            if (start.address == address && start.value == request.values[i])
                return true;
        }
    }
    return false;
}

// Runs on the simulator's thread only (its request and write hooks).
class EmergencyStopModel {
public:
    // Before each request: follows the register (a test may set it), refuses a start while engaged.
    bool OnRequest(DriveSimulator& sim, const LoggedRequest& request)
    {
        if (Follow(sim) && StartsMotion(request)) {
            if (request.slave == 0)
                return false;  // a broadcast gets no answer: it is only not carried out
            FaultSpec refuse;
            refuse.kind = Fault::Exception;
            refuse.address = request.address;
            refuse.exceptionCode = kRefused;
            sim.InjectFault(refuse);  // this request's answer: taken before it is executed
        }
        return true;
    }
    // After 0x0D05 was written: the stop acts at once.
    void OnWrite(DriveSimulator& sim) { Follow(sim); }

private:
    // What the model shows over one state field while the stop holds a ready drive.
    struct Overlay {
        bool active = false;     // the field reads "not ready" by this model's write
        uint64_t mark = 0;       // that write's mark (DriveSimulator::ReplaceRegister)
        uint16_t underlying = 0; // the field as its model published it
    };

    // Brings the drive in line with 0x0D05; true while the stop is engaged.
    bool Follow(DriveSimulator& sim)
    {
        const bool engaged = sim.Register(kEmergencyStop).value_or(0) != 0;
        if (engaged && !m_bEngaged) {
            for (const RegisterValue& off : kServoOff)
                sim.WriteInternally(off.address, off.value);
        }
        m_bEngaged = engaged;
        for (size_t i = 0; i < std::size(kStateFields); ++i)
            engaged ? Hide(sim, kStateFields[i], &m_overlays[i]) : Reveal(sim, kStateFields[i], &m_overlays[i]);
        return engaged;
    }

    static void Hide(DriveSimulator& sim, const StateField& field, Overlay* overlay)
    {
        const std::optional<uint16_t> word = sim.Register(field.address);
        if (!word)
            return;
        // Still as this model left it: nothing to do. Written since (its model's
        // state moved, a test): that is the state underneath now.
        if (overlay->active && sim.ReplaceRegister(field.address, &overlay->mark, *word))
            return;
        overlay->active = false;
        overlay->underlying = FieldOf(*word, field.shift);
        if (overlay->underlying != kReady)
            return;
        overlay->mark = 0;
        overlay->active = sim.ReplaceRegister(field.address, &overlay->mark, WithField(*word, field.shift, kNotReady));
    }

    static void Reveal(DriveSimulator& sim, const StateField& field, Overlay* overlay)
    {
        if (!overlay->active)
            return;
        overlay->active = false;
        const std::optional<uint16_t> word = sim.Register(field.address);
        if (word)  // unless someone wrote it since: theirs stays
            sim.ReplaceRegister(field.address, &overlay->mark, WithField(*word, field.shift, overlay->underlying));
    }

    bool m_bEngaged = false;
    std::array<Overlay, std::size(kStateFields)> m_overlays{};
};

}  // namespace

void InstallEmergencyStopModel(DriveSimulator& sim)
{
    auto model = std::make_shared<EmergencyStopModel>();
    sim.AddRequestHook([model](DriveSimulator& s, const LoggedRequest& r) { return model->OnRequest(s, r); });
    sim.AddWriteHook(kEmergencyStop, [model](DriveSimulator& s, uint16_t, uint16_t) { model->OnWrite(s); });
}

}  // namespace drivesim
