#pragma once
#include "platform/SerialPortList.h"
#include "platform/drivelink/SeriesPort.h"
#include "shell/core/StopCheck.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class CSysParam;
class QWidget;

// The search for the drive over serial ports, baud rates and slave addresses,
// without a window: the port search dialog runs it in its worker thread.
//
// It starts from the settings of the system object as they were when it was
// built and never writes the system object while it runs: the found settings
// stay in the search (Found) until ApplyTo hands them over, which the owner does
// on its own thread once the search has ended. Every drive request goes through
// CDriveIo to a port of the search's own (the system object's master and comm
// lock, one request per hold), and the stop check is asked between any two
// requests, so a stop takes effect after the request in progress. What the
// program's port knew of its line (a slave whose reply may still come) goes
// to the search's port on the same line, and what the search knew at its end
// goes back with ApplyTo.
class CPortSearch {
public:
    // port: the port being probed; position: the progress position (a slave
    // address); shownSlave: the slave shown in the text (0: none); baud: the rate tried.
    using ProgressFn = std::function<void(int port, int position, int shownSlave, int baud)>;
    using PortListFn = std::function<QList<serialports::PortInfo>()>;

    // The other rates, in the order they are tried after the configured one.
    static constexpr std::array<int, 7> kBaudRates = {57600, 115200, 38400, 19200, 9600, 4800, 2400};
    static constexpr int kMaxSlave = 247;  // the highest Modbus unicast address

    // The search's idea of the link settings; starts as the system object's.
    struct Settings {
        int comNum = 0;
        int baud = 0;
        uint8_t slave = 1;
        int wordOrder = 0;
        std::optional<int> connected;  // unset: the search did not decide it
    };

    // Copies the starting settings, the frame format and the database name out
    // of sys; the object must be built on the thread that owns sys. stop is
    // the owner's (a worker's StopCheck, or a flag that is 1 to stop).
    CPortSearch(CSysParam& sys, CStopCheck stop);

    // Called on the search's thread after each probing read of a scan.
    void SetProgressReport(ProgressFn report) { m_report = std::move(report); }
    // The ports to search (default: serialports::AvailablePorts).
    void SetPortList(PortListFn ports) { m_ports = std::move(ports); }
    // The window that owns the search's message boxes (may be null).
    void SetOwner(QWidget* owner) { m_pOwner = owner; }

    // The port loop: the configured port first, then every other port of the
    // list. Returns the found state: non-zero when a drive answered. With no
    // port at all it logs and shows that, and leaves the connected state unset.
    int SearchSerialPorts();
    // Probes one port: the slave *slave at the rate *baud, then every slave at
    // that rate, then the other rates. Returns non-zero when the drive answered;
    // only then are *slave and *baud set to the found values. Returns 0 when the
    // port cannot be opened (showing that when showOpenErrors is set), when
    // nothing answered and when the search was stopped.
    int ProbePortForDrive(int port, uint8_t* slave, int* baud, int showOpenErrors);

    const Settings& Found() const { return m_found; }
    // Writes the result into sys: the port, rate and slave, the word order when
    // a drive was found, the connected flag when the search decided it, and
    // what the search knew of the line of that port (for the program's port,
    // closed meanwhile, to open with). Call only after the search has ended.
    void ApplyTo(CSysParam& sys) const;

    // A port the search and the port list of the settings dialog leave out: a
    // soft modem's port (device name "Winachsf0"), which answers no drive and may dial.
    static bool IsSkippedPort(const serialports::PortInfo& port);

private:
    bool Stopped() const { return m_stop(); }
    void Report(int port, int position, int shownSlave, int baud) const;
    // One read of register 0x0100 at a slave: non-zero when it answered.
    int ReadVersion(CSeriesPort& port, uint8_t slave);
    // Reads 1..247 at the port's rate, reporting each. The answering slave, or 0.
    int ScanSlaves(CSeriesPort& port, int portNumber, int baud);
    // Reads the word order (unless stopped) and logs the find. Returns non-zero.
    int FinishFind(CSeriesPort& port, int portNumber, uint8_t slave, int baud);

    CSysParam& m_sys;
    const CStopCheck m_stop;
    QString m_strProtocol;
    QString m_strDSN;
    Settings m_found;
    // What is known of each line the search or the program's port opened, by device path.
    QHash<QString, CSeriesPort::LineState> m_lines;
    ProgressFn m_report;
    PortListFn m_ports;
    QWidget* m_pOwner = nullptr;
};
