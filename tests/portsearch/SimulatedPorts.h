#pragma once
#include "tools/drivesim/DriveSimulator.h"
#include "platform/SerialPortList.h"

#include <QList>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class CSysParam;

// Serial ports for one test: simulated drives and other files registered
// under port numbers, listed in the order they were added. On destruction the
// drives stop, the numbers are released, and the system object's port is
// closed and its link settings and response time-out are put back.
class SimulatedPorts {
public:
    explicit SimulatedPorts(CSysParam& sys);
    ~SimulatedPorts();
    SimulatedPorts(const SimulatedPorts&) = delete;
    SimulatedPorts& operator=(const SimulatedPorts&) = delete;

    // Starts a drive and registers it as port `number`; with a link path, the
    // port's device is a symbolic link of that path to the drive's pty. Null
    // (the test has failed) when the drive or the link could not be made.
    drivesim::DriveSimulator* AddDrive(int number, const drivesim::Options& options,
                                       const QString& linkPath = QString());
    // Registers any path as port `number`.
    void AddPort(int number, const QString& path);
    // The ports as the system's port list would give them.
    QList<serialports::PortInfo> List() const { return m_ports; }

    // A drive's request log as "W3214=2", "R0100", "R0C1A" (a read of more
    // than one register with its count: "R0100x3"); cleared afterwards.
    static std::vector<std::string> TakeRequests(drivesim::DriveSimulator& sim);

private:
    CSysParam& m_sys;
    std::vector<std::unique_ptr<drivesim::DriveSimulator>> m_drives;
    QList<serialports::PortInfo> m_ports;
    int m_comNum, m_baud, m_wordOrder, m_connected, m_timeoutMs;
    uint8_t m_slave;
    QString m_protocol;
};
