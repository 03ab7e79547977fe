/*
 * Gives each test a simulated drive and points the program's system object at it. SetUp builds and
 * starts the simulator from m_options (loading m_parameterTable when set), registers its
 * pseudo-terminal as port kPortNumber and opens the system object's port there; TearDown resets
 * and unregisters in turn. The Take methods read the simulator's request log, render requests as
 * short text and clear the log, so each call sees only what came since the previous one.
 */
#include "tests/support/DriveFixture.h"

#include "platform/SerialPortList.h"
#include "shell/core/VelmoraApp.h"
#include "tools/drivesim/DriveModels.h"

#include <QString>
#include <cstdio>

void DriveFixture::SetUp()
{
    m_sim = std::make_unique<drivesim::DriveSimulator>(m_options);
    if (!m_parameterTable.empty()) {
        std::string error;
        // An ASSERT failure returns from SetUp before m_sys is set, so TearDown then skips the
        // system object's reset.
        ASSERT_TRUE(m_sim->LoadParameterTable(m_parameterTable, &error)) << error;
    }
    drivesim::InstallDriveModels(*m_sim);
    ASSERT_TRUE(m_sim->Start()) << m_sim->ErrorText();
    serialports::RegisterPort(kPortNumber, QString::fromStdString(m_sim->SlavePath()));

    m_sys = &theApp.m_SysParam;
    m_sys->m_nComNum = kPortNumber;
    m_sys->m_nComBaud = m_options.baud;
    m_sys->m_nModAddr = m_options.slave;
    // Any stopBits other than 1 selects the two-stop-bit protocol.
    m_sys->m_strProtocol = m_options.stopBits == 1 ? QStringLiteral("8-N-1") : QStringLiteral("8-N-2");
    m_sys->m_ModbusRTU.SetResponseTimeoutMs(kReplyTimeoutMs);
    ASSERT_TRUE(m_sys->OpenSerialPort()) << "port error " << m_sys->m_SeriesPort.GetLastErrorCode();
    // Cleared after the open, so the first Take call sees the test's requests, not those made
    // while opening the port.
    m_sim->ClearLog();
}

void DriveFixture::TearDown()
{
    // Null unless SetUp got as far as the system object, so a setup that failed early leaves it
    // untouched.
    if (m_sys) {
        m_sys->ResetRuntimeState();
        m_sys->m_ModbusRTU.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);
        m_sys = nullptr;
    }
    if (m_sim)
        m_sim->Stop();
    // Unregistered in every case, even when SetUp stopped early.
    serialports::UnregisterPort(kPortNumber);
}

int DriveFixture::TryBoundMs() const
{
    // Start bit, 8 data bits and 1 or 2 stop bits give 10 or 11 bits per byte.
    const int bits = m_options.stopBits == 1 ? 10 : 11;
    return m_sys->m_ModbusRTU.LongestExchangeMs(m_options.baud, bits, 260, 260);
}

void DriveFixture::SilenceDrive()
{
    m_sys->m_ModbusRTU.SetResponseTimeoutMs(CModbusRTU::kDefaultResponseTimeoutMs);
    // The program's own time-out is restored first, so each try against the silent drive costs
    // what it would in use.
    m_sim->InjectFault({drivesim::Fault::NoReply, -1});
}

void DriveFixture::AnswerAgain()
{
    m_sim->ClearFaults();
    // Mirrors SilenceDrive: faults go, and the test's shorter time-out comes back.
    m_sys->m_ModbusRTU.SetResponseTimeoutMs(kReplyTimeoutMs);
}

bool IsLinkResync(const drivesim::LoggedRequest& r)
{
    // No feature reads more than one register of 0x0100 (docs/drive-link.md):
    // 3 and 4 registers are the link's resync requests, 2 its probe once
    // neither is answered.
    return r.function == 0x03 && r.address == 0x0100 && r.count >= 2 && r.count <= 4;
}

std::string RequestText(const drivesim::LoggedRequest& r)
{
    char text[32];
    // A read of 2 registers is named D and other reads R, so a read of 2 at 0x0002 gives "D0002".
    // A 0x06 write with no values falls through to the F form, "F06".
    if (r.function == 0x03)
        std::snprintf(text, sizeof text, "%s%04X", r.count == 2 ? "D" : "R", r.address);
    else if (r.function == 0x06 && !r.values.empty())
        std::snprintf(text, sizeof text, "W%04X=%u", r.address, unsigned(r.values[0]));
    else if (r.function == 0x10)
        std::snprintf(text, sizeof text, "M%04X", r.address);
    else
        std::snprintf(text, sizeof text, "F%02X", r.function);
    return text;
}

std::vector<std::string> DriveFixture::TakeRequests(size_t* tries)
{
    std::vector<std::string> out;
    // Copied before the log is cleared; tries counts every frame, resyncs included, while the list
    // leaves resyncs out.
    const std::vector<drivesim::LoggedRequest> log = m_sim->RequestLog();
    if (tries)
        *tries = log.size();
    for (const drivesim::LoggedRequest& r : log) {
        if (!IsLinkResync(r))
            out.push_back(RequestText(r));
    }
    m_sim->ClearLog();
    return out;
}

std::vector<std::string> DriveFixture::TakeUnansweredSince(int64_t fromMs)
{
    std::vector<std::string> out;
    for (const drivesim::LoggedRequest& r : m_sim->RequestLog()) {
        // Skips requests before fromMs and answered ones, yet the whole log is cleared afterwards,
        // older entries included.
        if (r.atMs >= fromMs && !r.answered && !IsLinkResync(r))
            out.push_back(RequestText(r));
    }
    m_sim->ClearLog();
    return out;
}

size_t DriveFixture::TakeTries()
{
    size_t tries = 0;
    // Calls TakeRequests only for its count and drops the list; the log is cleared all the same.
    TakeRequests(&tries);
    return tries;
}
