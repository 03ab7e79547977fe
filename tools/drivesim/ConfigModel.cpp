#include "tools/drivesim/ConfigModel.h"

#include "platform/clock/WaitClock.h"
#include "tools/drivesim/LinkRegisters.h"

namespace drivesim {

namespace {

constexpr uint8_t kWriteSingle = 0x06;
constexpr uint8_t kWriteMultiple = 0x10;
constexpr uint16_t kUnlock = 0x0229;

// A motor parameter: its register, width, the factory value the drive starts
// with and what the encoder of the motor on the shaft holds.
struct MotorRow {
    uint16_t address;
    int width;
    uint32_t factory;
    uint32_t encoder;
};

constexpr MotorRow kMotorRows[] = {
    {0x0000, 16, 14000, 14005},   // H0000 motor model (14000: none set yet)
    {0x0009, 16, 0, 0},           // H0009 rated voltage: 220 V
    {0x000A, 16, 75, 100},        // H0010 rated power, 0.01 kW
    {0x000B, 16, 470, 600},       // H0011 rated current, 0.01 A
    {0x000C, 16, 239, 318},       // H0012 rated torque, 0.01 N·m
    {0x000D, 16, 716, 955},       // H0013 maximum torque
    {0x000E, 16, 3000, 3000},     // H0014 rated speed, rpm
    {0x000F, 16, 6000, 6000},     // H0015 maximum speed
    {0x0010, 16, 130, 190},       // H0016 rotor inertia, 0.01 kg·cm²
    {0x0011, 16, 5, 5},           // H0017 pole pairs
    {0x0012, 16, 500, 380},       // H0018 stator resistance, 0.001 ohm
    {0x0013, 16, 327, 280},       // H0019 Lq, 0.01 mH
    {0x0014, 16, 387, 310},       // H0020 Ld
    {0x0015, 16, 3330, 3400},     // H0021 back-EMF constant, 0.01 mV/rpm
    {0x0016, 16, 51, 53},         // H0022 torque constant
    {0x0017, 16, 65, 74},         // H0023 electrical time constant, 0.01 ms
    {0x0018, 16, 60, 58},         // H0024 mechanical time constant
    {0x001C, 32, 0, 17664},       // H0028 encoder electrical-angle zero offset, pulses
    {0x001E, 16, 19, 19},         // H0030 encoder type (hexadecimal code 0x013)
    {0x001F, 32, 23, 23},         // H0031 encoder resolution, bits
    {0x0023, 16, 1410, 1800},     // H0035 maximum current, 0.01 A
    {0x0025, 16, 0, 1},           // H0037 holding brake: fitted
    {0x0116, 16, 2000, 2200},     // H0122 d-axis current loop gain
    {0x0117, 16, 200, 180},       // H0123 d-axis integral gain
    {0x0118, 16, 2000, 2200},     // H0124 q-axis current loop gain
    {0x0119, 16, 200, 180},       // H0125 q-axis integral gain
    {0x011B, 16, 100, 100},       // H0127 proportional gain scaling, %
    {0x011C, 16, 100, 100},       // H0128 integral gain scaling
    {0x0134, 16, 150, 150},       // H0152 dead-time compensation, 0.01 us
    {0x0135, 16, 0, 0},           // H0153 voltage feedforward
    {0x0136, 16, 0, 0},           // H0154 flux weakening
    {0x0137, 16, 1000, 1000},     // H0155 maximum flux-weakening current
};

int WordOrder(const DriveSimulator& sim)
{
    return sim.Register(kWordOrderRegister).value_or(0);
}

// Each written register with its value.
std::vector<std::pair<uint16_t, uint16_t>> Written(const LoggedRequest& request)
{
    std::vector<std::pair<uint16_t, uint16_t>> out;
    if (request.function != kWriteSingle && request.function != kWriteMultiple)
        return out;
    for (size_t i = 0; i < request.values.size(); ++i)
        out.emplace_back(static_cast<uint16_t>(request.address + i), request.values[i]);
    return out;
}

std::mutex g_modelsMutex;
std::map<const DriveSimulator*, std::weak_ptr<ConfigModel>> g_models;  // guarded by g_modelsMutex

}  // namespace

std::shared_ptr<ConfigModel> ConfigModel::Install(DriveSimulator& sim)
{
    auto model = std::make_shared<ConfigModel>();
    {
        std::lock_guard<std::mutex> lock(model->m_mutex);
        model->SetRegisters(sim);
    }
    sim.AddRequestHook([model](DriveSimulator& s, const LoggedRequest& r) { return model->OnRequest(s, r); });
    sim.AddWriteHook(kMotorCommand, [model](DriveSimulator& s, uint16_t, uint16_t value) { model->OnWrite(s, value); });
    std::lock_guard<std::mutex> lock(g_modelsMutex);
    g_models[&sim] = model;
    return model;
}

std::shared_ptr<ConfigModel> ConfigModel::Of(const DriveSimulator& sim)
{
    std::lock_guard<std::mutex> lock(g_modelsMutex);
    const auto it = g_models.find(&sim);
    return it == g_models.end() ? nullptr : it->second.lock();
}

std::vector<uint16_t> ConfigModel::MotorRegisters()
{
    std::vector<uint16_t> out;
    for (const MotorRow& row : kMotorRows) {
        out.push_back(row.address);
        if (row.width == 32)
            out.push_back(static_cast<uint16_t>(row.address + 1));
    }
    return out;
}

void ConfigModel::SetRegisters(DriveSimulator& sim)
{
    const int order = WordOrder(sim);
    // The encoder's copy, word for word as the registers would hold it.
    for (const MotorRow& row : kMotorRows) {
        if (row.width == 32) {
            const bool highFirst = order != 0;
            m_encoder[row.address] = static_cast<uint16_t>(highFirst ? row.encoder >> 16 : row.encoder & 0xFFFF);
            m_encoder[static_cast<uint16_t>(row.address + 1)] =
                static_cast<uint16_t>(highFirst ? row.encoder & 0xFFFF : row.encoder >> 16);
            if (!sim.Register(row.address))
                sim.SetRegister32(row.address, row.factory, order);
        } else {
            m_encoder[row.address] = static_cast<uint16_t>(row.encoder);
            if (!sim.Register(row.address))
                sim.SetRegister(row.address, static_cast<uint16_t>(row.factory));
        }
    }
    sim.SetRegister(kMotorCommand, kDone);
}

void ConfigModel::SetOutcome(Outcome outcome)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_outcome = outcome;
}

uint16_t ConfigModel::EncoderValue(uint16_t address)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_encoder.find(address);
    return it == m_encoder.end() ? 0 : it->second;
}

void ConfigModel::SetEncoderValue(uint16_t address, uint16_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_encoder.count(address))
        m_encoder[address] = value;
}

int ConfigModel::Commands()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nCommands;
}

uint8_t ConfigModel::Refusal(DriveSimulator& sim, const LoggedRequest& request) const
{
    for (const auto& [address, value] : Written(request)) {
        if (address == kMotorCommand) {
            if (value != kDone && value != kLoad && value != kStore)
                return kIllegalValue;
            if (value != kDone && m_nRunning != 0)
                return kBusyException;
            if (value != kDone && sim.Register(kUnlock).value_or(0) != kUnlockValue)
                return kLockedException;
        }
    }
    return 0;
}

bool ConfigModel::OnRequest(DriveSimulator& sim, const LoggedRequest& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Update(sim, waitclock::NowMs());
    if (request.slave != 0) {
        if (const uint8_t code = Refusal(sim, request)) {
            FaultSpec refuse;
            refuse.kind = Fault::Exception;
            refuse.address = request.address;
            refuse.exceptionCode = code;
            sim.InjectFault(refuse);  // this request's answer: taken before it is executed
        }
    }
    return true;
}

void ConfigModel::OnWrite(DriveSimulator& sim, uint16_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (value != kLoad && value != kStore) {
        if (m_nRunning)
            sim.SetRegister(kMotorCommand, m_nRunning);  // a run is not ended by writing 0
        return;
    }
    ++m_nCommands;
    m_nRunning = value;
    m_runOutcome = m_outcome;
    const bool newDrive = sim.CurrentOptions().generation == Generation::New;
    const int64_t runMs = !newDrive ? kOldDriveMs : value == kLoad ? kLoadMs : kStoreMs;
    m_nRunEndMs = waitclock::NowMs() + runMs * m_nScaleNumerator / m_nScaleDenominator;
}

void ConfigModel::SetRunTimeScale(int64_t numerator, int64_t denominator)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nScaleNumerator = numerator > 0 ? numerator : 1;
    m_nScaleDenominator = denominator > 0 ? denominator : 1;
}

void ConfigModel::Update(DriveSimulator& sim, int64_t now)
{
    if (m_nRunning == 0 || m_runOutcome == Outcome::Hangs || now < m_nRunEndMs)
        return;
    if (m_runOutcome == Outcome::Done) {
        for (auto& [address, stored] : m_encoder) {
            if (m_nRunning == kLoad)
                sim.SetRegister(address, stored);
            else
                stored = sim.Register(address).value_or(stored);
        }
    }
    sim.SetRegister(kMotorCommand, m_runOutcome == Outcome::Done ? kDone : kFailed);
    m_nRunning = 0;
}

}  // namespace drivesim
