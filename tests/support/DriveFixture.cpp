#include "tests/support/DriveFixture.h"

#include "platform/SerialPortList.h"
#include "shell/core/VelmoraApp.h"
#include "tools/drivesim/DriveModels.h"

#include <QString>
#include <cstdio>

void DriveFixture::SetUp()
{
    m_sim = std::make_unique<drivesim::DriveSimulator>(m_options);
    drivesim::InstallDriveModels(*m_sim);
    ASSERT_TRUE(m_sim->Start()) << m_sim->ErrorText();
    serialports::RegisterPort(kPortNumber, QString::fromStdString(m_sim->SlavePath()));

    m_sys = &theApp.m_SysParam;
    m_sys->m_nComNum = kPortNumber;
    m_sys->m_nComBaud = m_options.baud;
    m_sys->m_nModAddr = m_options.slave;
    m_sys->m_strProtocol = m_options.stopBits == 1 ? QStringLiteral("8-N-1") : QStringLiteral("8-N-2");
    ASSERT_TRUE(m_sys->OpenSerialPort()) << "port error " << m_sys->m_SeriesPort.GetLastErrorCode();
    m_sim->ClearLog();
}

void DriveFixture::TearDown()
{
    if (m_sys) {
        m_sys->ResetRuntimeState();
        m_sys = nullptr;
    }
    if (m_sim)
        m_sim->Stop();
    serialports::UnregisterPort(kPortNumber);
}

std::string RequestText(const drivesim::LoggedRequest& r)
{
    char text[32];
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

std::vector<std::string> DriveFixture::TakeRequests()
{
    std::vector<std::string> out;
    for (const drivesim::LoggedRequest& r : m_sim->RequestLog())
        out.push_back(RequestText(r));
    m_sim->ClearLog();
    return out;
}
