/*
 * Registers simulated drives and plain files as numbered serial ports for one test, and puts the
 * shared system object back when the test ends. The constructor records the link settings and
 * response time-out of the CSysParam it is given. The destructor closes that object's port, writes
 * the recorded values back, unregisters each number it registered, then stops each drive. AddDrive
 * starts a drive and registers it through AddPort, which also keeps the list that List returns in
 * the order ports were added.
 */
#include "tests/portsearch/SimulatedPorts.h"

#include "shell/core/SysParam.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>

SimulatedPorts::SimulatedPorts(CSysParam& sys)
    : m_sys(sys)
    , m_comNum(sys.m_nComNum)
    , m_baud(sys.m_nComBaud)
    , m_wordOrder(sys.m_nWordOrder)
    , m_connected(sys.m_bConnected)
    , m_timeoutMs(sys.m_ModbusRTU.GetResponseTimeoutMs())
    , m_slave(sys.m_nModAddr)
    , m_protocol(sys.m_strProtocol)
{
}

SimulatedPorts::~SimulatedPorts()
{
    // Closed before the drives stop, because the program's port may still be open on one of their
    // ptys.
    m_sys.m_SeriesPort.Close();
    m_sys.m_nComNum = m_comNum;
    m_sys.m_nComBaud = m_baud;
    m_sys.m_nModAddr = m_slave;
    m_sys.m_strProtocol = m_protocol;
    m_sys.m_nWordOrder = m_wordOrder;
    m_sys.m_bConnected = m_connected;
    m_sys.m_ModbusRTU.SetResponseTimeoutMs(m_timeoutMs);
    for (const serialports::PortInfo& port : m_ports)
        serialports::UnregisterPort(port.number);
    for (auto& drive : m_drives)
        drive->Stop();
}

drivesim::DriveSimulator* SimulatedPorts::AddDrive(int number, const drivesim::Options& options,
                                                   const QString& linkPath)
{
    auto drive = std::make_unique<drivesim::DriveSimulator>(options);
    // On failure nothing is registered and the test is marked failed.
    if (!drive->Start()) {
        ADD_FAILURE() << "simulated drive: " << drive->ErrorText();
        return nullptr;
    }
    const QString pty = QString::fromStdString(drive->SlavePath());
    if (!linkPath.isEmpty() && !QFile::link(pty, linkPath)) {
        ADD_FAILURE() << "cannot link " << qPrintable(linkPath);
        return nullptr;
    }
    // With a link, the port's path is the link, so the program sees that name rather than the pty.
    AddPort(number, linkPath.isEmpty() ? pty : linkPath);
    // The drive stays owned here, so the returned pointer is valid until this object is destroyed.
    m_drives.push_back(std::move(drive));
    return m_drives.back().get();
}

void SimulatedPorts::AddPort(int number, const QString& path)
{
    serialports::RegisterPort(number, path);
    m_ports.append({number, QStringLiteral("COM%1").arg(number), path, QString()});
}

std::vector<std::string> SimulatedPorts::TakeRequests(drivesim::DriveSimulator& sim)
{
    std::vector<std::string> out;
    for (const drivesim::LoggedRequest& r : sim.RequestLog()) {
        char text[32];
        // For example, a read of three registers at 0x0100 gives "R0100x3", a write of 2 to 0x3214
        // gives "W3214=2", and any other function such as 0x10 gives "F10".
        if (r.function == 0x03 && r.count == 1)
            std::snprintf(text, sizeof text, "R%04X", r.address);
        else if (r.function == 0x03)
            std::snprintf(text, sizeof text, "R%04Xx%u", r.address, unsigned(r.count));
        else if (r.function == 0x06 && !r.values.empty())
            std::snprintf(text, sizeof text, "W%04X=%u", r.address, unsigned(r.values[0]));
        else
            std::snprintf(text, sizeof text, "F%02X", r.function);
        out.emplace_back(text);
    }
    // Cleared so the next call sees only the requests sent after this one.
    sim.ClearLog();
    return out;
}
