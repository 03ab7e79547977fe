#include "shell/app/PortSearch.h"

#include "shell/app/AppLog.h"
#include "shell/core/DriveIo.h"
#include "shell/core/DriveRegisters.h"
#include "shell/core/LangText.h"
#include "platform/drivelink/SeriesPort.h"
#include "shell/core/SysParam.h"
#include "platform/UserPrompt.h"

#include <QFileInfo>

namespace {

constexpr Tries kStopWriteTries{20};  // a drive busy with a capture may ignore the first stops
constexpr int kDataBits = 8;          // every frame format of the drive has 8 data bits

// The device name of a soft modem that registers itself as a serial port.
constexpr const char* kSoftModemName = "Winachsf0";

}  // namespace

CPortSearch::CPortSearch(CSysParam& sys, CStopCheck stop)
    : m_sys(sys)
    , m_stop(std::move(stop))
    , m_strProtocol(sys.m_strProtocol)
    , m_strDSN(sys.m_strDSN)
{
    m_found.comNum = sys.m_nComNum;
    m_found.baud = sys.m_nComBaud;
    m_found.slave = sys.m_nModAddr;
    m_found.wordOrder = sys.m_nWordOrder;
    CCommHold hold(sys.m_csComm);
    const CSeriesPort::LineState line = sys.m_SeriesPort.KnownLine();
    if (!line.device.isEmpty())
        m_lines.insert(line.device, line);
}

bool CPortSearch::IsSkippedPort(const serialports::PortInfo& port)
{
    return QFileInfo(port.devicePath).fileName() == QLatin1String(kSoftModemName);
}

void CPortSearch::Report(int port, int position, int shownSlave, int baud) const
{
    if (m_report)
        m_report(port, position, shownSlave, baud);
}

int CPortSearch::SearchSerialPorts()
{
    const QList<serialports::PortInfo> all = m_ports ? m_ports() : serialports::AvailablePorts();
    QList<serialports::PortInfo> ports;
    for (const serialports::PortInfo& port : all) {
        if (!IsSkippedPort(port))
            ports.append(port);
    }
    if (ports.isEmpty()) {
        m_sys.AppendLog(GetLangString(QStringLiteral("IDS_BaudAutoDetectDlg_2")));
        prompt::MessageBox(GetLangString(QStringLiteral("IDS_BaudAutoDetectDlg_3")), QString(), prompt::MB_OK,
                           m_pOwner);
        return 0;
    }

    int connected = ProbePortForDrive(m_found.comNum, &m_found.slave, &m_found.baud, 1);
    m_found.connected = connected;
    if (!connected) {
        for (const serialports::PortInfo& port : ports) {
            if (Stopped())
                break;
            if (port.number == m_found.comNum)
                continue;  // probed first already
            connected = ProbePortForDrive(port.number, &m_found.slave, &m_found.baud, 1);
            m_found.connected = connected;
            if (connected) {
                m_found.comNum = port.number;
                break;
            }
        }
    }
    if (!connected && !Stopped())
        m_sys.AppendLog(GetLangString(QStringLiteral("IDS_BaudAutoDetectDlg_1")));
    return connected;
}

int CPortSearch::ReadVersion(CSeriesPort& port, uint8_t slave)
{
    return CDriveIo(m_sys, port, slave).Read(reg::kFuncCodeVersion).ok ? 1 : 0;
}

int CPortSearch::ScanSlaves(CSeriesPort& port, int portNumber, int baud)
{
    for (int k = 1; k <= kMaxSlave && !Stopped(); ++k) {
        const int ok = ReadVersion(port, static_cast<uint8_t>(k));
        Report(portNumber, k, k, baud);
        if (ok)
            return k;
    }
    return 0;
}

int CPortSearch::ProbePortForDrive(int portNumber, uint8_t* slave, int* baud, int showOpenErrors)
{
    int parity = 0;
    int stopBits = 2;
    CSysParam::ParseProtocol(m_strProtocol, parity, stopBits);

    // A port of the search's own: the program's port stays closed meanwhile,
    // and this one is released when the probe returns. A reply the program's
    // port (or an earlier probe) still waits for on this line may come: the
    // port starts from what was known of the line, and leaves what it knows.
    CSeriesPort port;
    const QString path = serialports::DevicePathForNumber(portNumber);
    if (m_lines.contains(path))
        port.AssumeLine(m_lines.value(path));
    struct KeepLine {
        CSeriesPort& port;
        QHash<QString, CSeriesPort::LineState>& lines;
        ~KeepLine()
        {
            if (!port.GetDevicePath().isEmpty())
                lines.insert(port.GetDevicePath(), port.KnownLine());
        }
    } keepLine{port, m_lines};
    if (!port.Open(portNumber, *baud, kDataBits, parity, stopBits)) {
        qCDebug(lcApp) << "COM" << portNumber << "open error" << port.GetLastErrorCode();
        // A device that is gone is named so; any other failure may be another program holding the port.
        const char* key =
            port.GetLastErrorCode() == CSeriesPort::kErrNotFound ? "IDS_BaudAutoDetectDlg_11" : "IDS_BaudAutoDetectDlg_4";
        if (port.GetLastErrorCode() != 0 && showOpenErrors)
            prompt::MessageBox(LangFormat(key, portNumber), QString(), prompt::MB_OK, m_pOwner);
        return 0;
    }

    // The outcome of the stop does not matter: it only frees a busy drive.
    CDriveIo stopWrite(m_sys, port, *slave);
    stopWrite.SetStopCheck(m_stop);
    stopWrite.Write(reg::kCaptureControl, reg::kCaptureStop, kStopWriteTries);

    if (!Stopped()) {
        if (ReadVersion(port, *slave))
            return FinishFind(port, portNumber, *slave, *baud);
        Report(portNumber, *slave, 0, *baud);
        if (const int k = ScanSlaves(port, portNumber, *baud)) {
            *slave = static_cast<uint8_t>(k);
            return FinishFind(port, portNumber, *slave, *baud);
        }
    }

    for (const int rate : kBaudRates) {
        if (Stopped())
            break;
        if (rate == *baud)
            continue;
        port.Close();
        if (!port.Open(portNumber, rate, kDataBits, parity, stopBits))
            continue;
        if (ReadVersion(port, *slave)) {
            *baud = rate;
            return FinishFind(port, portNumber, *slave, *baud);
        }
        Report(portNumber, *slave, 0, rate);
        if (const int k = ScanSlaves(port, portNumber, rate)) {
            *slave = static_cast<uint8_t>(k);
            *baud = rate;
            return FinishFind(port, portNumber, *slave, *baud);
        }
    }

    m_sys.AppendLog(LangFormat("IDS_BaudAutoDetectDlg_7", portNumber));
    return 0;
}

int CPortSearch::FinishFind(CSeriesPort& port, int portNumber, uint8_t slave, int baud)
{
    // A failed read keeps the word order the program had: a guess of its own
    // would send every later 32-bit value with its words swapped.
    int value = m_found.wordOrder;
    QString text;
    if (!Stopped()) {
        if (const RegResult order = CDriveIo(m_sys, port, slave).Read(reg::kWordOrder)) {
            value = static_cast<int>(order.value);
            if (order.value == 0)
                text = GetLangString(QStringLiteral("IDS_BaudAutoDetectDlg_9"));
            else if (order.value == 1)
                text = GetLangString(QStringLiteral("IDS_BaudAutoDetectDlg_10"));
        }
    }
    m_sys.AppendLog(LangFormat("IDS_BaudAutoDetectDlg_5", portNumber, baud, int(slave), qUtf8Printable(text)));
    m_found.wordOrder = value;
    m_sys.AppendLog(LangFormat("IDS_BaudAutoDetectDlg_6", value, qUtf8Printable(m_strDSN)));
    return 1;
}

void CPortSearch::ApplyTo(CSysParam& sys) const
{
    CLinkSettings link = sys.CurrentLink();
    link.comNum = m_found.comNum;
    link.baud = m_found.baud;
    link.slave = m_found.slave;
    sys.SetLinkSettings(link);
    sys.m_nWordOrder = m_found.wordOrder;
    if (m_found.connected)
        sys.m_bConnected = *m_found.connected;
    const QString path = serialports::DevicePathForNumber(m_found.comNum);
    CCommHold hold(sys.m_csComm);
    if (m_lines.contains(path))
        sys.m_SeriesPort.AssumeLine(m_lines.value(path));
}
