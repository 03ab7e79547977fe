// The link operations of the system object: opening, closing and moving the
// port, the connection check, the status refresh and the motor model.
#include "shell/core/SysParam.h"

#include "shell/core/DriveIo.h"
#include "shell/core/DriveRegisters.h"

namespace {

constexpr int kDataBits = 8;            // every frame format of the drive has 8 data bits
constexpr Tries kStopWriteTries{20};    // a drive busy with a capture may ignore the first stops

}  // namespace

void CSysParam::ParseProtocol(const QString& protocol, int& parity, int& stopBits)
{
    // "8-E-1": the third character is the parity, the fifth the stop bits.
    const QChar p = protocol.size() > 2 ? protocol.at(2) : QChar();
    const QChar s = protocol.size() > 4 ? protocol.at(4) : QChar();
    parity = p == QLatin1Char('E') ? 2 : p == QLatin1Char('O') ? 1 : 0;
    stopBits = s == QLatin1Char('1') ? 0 : 2;
}

int CSysParam::OpenSerialPort()
{
    int parity = 0;
    int stopBits = 2;
    CCommHold hold(m_csComm);
    ParseProtocol(m_strProtocol, parity, stopBits);
    const int opened = m_SeriesPort.Open(m_nComNum, m_nComBaud, kDataBits, parity, stopBits);
    m_bPortOpen = opened ? 1 : 0;  // a failed open leaves the port closed
    return opened;
}

int CSysParam::ClosePort(int* baud)
{
    CCommHold hold(m_csComm);
    // The drive streams on without the port: its stop goes first once the port is open again.
    if (m_ModbusRTU.IsStreaming())
        m_ModbusRTU.EndStreamUnheard(reg::kCaptureControl, reg::kCaptureStop);
    m_bPortOpen = 0;
    if (!m_SeriesPort.IsOpen())
        return 0;
    if (baud)
        *baud = m_SeriesPort.GetBaud();
    m_SeriesPort.Close();
    return 1;
}

bool CSysParam::IsPortOpen()
{
    CCommHold hold(m_csComm);
    return m_SeriesPort.IsOpen();
}

int CSysParam::ReopenSerialPort(unsigned long* portError)
{
    CCommHold hold(m_csComm);
    m_SeriesPort.Close();
    const int opened = OpenSerialPort();
    // The user's Connect starts every slave in step: a drive the line left
    // out of step (one that answers no resync request) is reached again.
    if (opened)
        m_SeriesPort.StartInStep();
    if (portError)
        *portError = m_SeriesPort.GetLastErrorCode();
    return opened;
}

CStreamStop CSysParam::StopRunningStream()
{
    CStreamStop result;
    result.needed = m_ModbusRTU.IsStreaming() || m_ModbusRTU.HasPendingStop();
    if (!result.needed)
        return result;
    // The program's one stream is the new oscilloscope's; its stop is the capture stop.
    const RegResult stop = CDriveIo(*this).StopStream(reg::kCaptureControl, reg::kCaptureStop, kUserTries);
    result.confirmed = stop.ok;
    result.error = stop.error;
    return result;
}

CLinkSettings CSysParam::CurrentLink()
{
    CCommHold hold(m_csComm);
    CLinkSettings link;
    link.comNum = m_nComNum;
    link.slave = m_nModAddr;
    link.baud = m_nComBaud;
    link.protocol = m_strProtocol;
    return link;
}

void CSysParam::SetLinkSettings(const CLinkSettings& link)
{
    CCommHold hold(m_csComm);
    m_nComNum = link.comNum;
    m_nModAddr = link.slave;
    m_nComBaud = link.baud;
    m_strProtocol = link.protocol;
}

bool CSysParam::MoveLink(const CLinkSettings& link)
{
    CCommHold hold(m_csComm);
    m_nModAddr = link.slave;
    if (link.baud == m_nComBaud && link.protocol == m_strProtocol && m_SeriesPort.IsOpen())
        return true;
    m_nComBaud = link.baud;
    m_strProtocol = link.protocol;
    m_SeriesPort.Close();
    return OpenSerialPort() != 0;
}

int CSysParam::ConnectCheck()
{
    const CConnectCheck check = ReadConnectCheck();
    ApplyConnectCheck(check);
    return check.connected;
}

CConnectCheck CSysParam::ReadConnectCheck(const CStopCheck& stop)
{
    CConnectCheck check;
    CDriveIo io(*this);
    io.SetStopCheck(stop);
    io.Write(reg::kCaptureControl, reg::kCaptureStop, kStopWriteTries);  // only frees a busy drive

    if (const RegResult version = io.Read(reg::kFuncCodeVersion)) {
        check.connected = 1;
        check.funcCodeVersion = static_cast<int>(version.value);
    }
    return check;
}

void CSysParam::ApplyConnectCheck(const CConnectCheck& check)
{
    m_bConnected = check.connected;
    m_nUnansweredPolls = 0;
    if (check.connected)
        m_nFuncCodeVersion = check.funcCodeVersion;
}

int CSysParam::RefreshDriveInfo()
{
    const CDriveInfo info = ReadDriveInfo(NonStdNoWidth());
    ApplyDriveInfo(info);
    return info.connected;
}

CDriveInfo CSysParam::ReadDriveInfo(int nonStdWidth, const CStopCheck& stop)
{
    // One try per request: this runs every second, and a dead link must cost
    // no more than the first two time-outs.
    CDriveInfo info;
    CDriveIo io(*this);
    io.SetStopCheck(stop);
    io.RefreshWordOrder();

    const RegResult version = io.Read(reg::kFuncCodeVersion);
    if (!version)
        return info;
    info.connected = 1;
    info.funcCodeVersion = static_cast<int>(version.value);

    if (const RegResult rate = io.Read(reg::kSampleRate))
        info.newDrive = rate.value >= reg::kNewDriveMinSampleRate ? 1 : 0;

    if (!m_bScopeSampling)
        io.Write(reg::kCaptureControl, reg::kCaptureStop);

    if (const RegResult fpga = io.Read(reg::kFpgaVersion))
        info.fpgaVersion = static_cast<int>(fpga.value);

    if (nonStdWidth == 16) {
        if (const RegResult number = io.Read(reg::kNonStdNo))
            info.nonStdNo = QString::number(static_cast<int>(number.value));
    } else if (const RegResult number = io.Read32(reg::kNonStdNo)) {
        info.nonStdNo = QString::number(number.value, 16).toUpper();
    }
    return info;
}

void CSysParam::ApplyDriveInfo(const CDriveInfo& info)
{
    if (!info.connected) {
        ++m_nUnansweredPolls;
        if (!m_bPortOpen || m_nUnansweredPolls >= kPollsUnansweredBeforeNotConnected)
            m_bConnected = 0;
        return;
    }
    m_nUnansweredPolls = 0;
    m_bConnected = 1;
    m_nFuncCodeVersion = info.funcCodeVersion;
    if (info.newDrive)
        m_bNewDrive = *info.newDrive;
    if (info.fpgaVersion)
        m_nFpgaVersion = *info.fpgaVersion;
    if (info.nonStdNo)
        m_strNonStdNo = *info.nonStdNo;
}

int CSysParam::NonStdNoWidth() const
{
    CParamRecord nonStd;
    nonStd.m_nWidth = 16;  // a table without H0002 reads it as one register
    FindParameterByCode(QStringLiteral("H0002"), nonStd);
    return nonStd.m_nWidth;
}

int CSysParam::ReadMotorModel(int& errorCode, int& value)
{
    const RegResult model = CDriveIo(*this).Read(reg::kMotorModel);
    if (!model)
        return 0;
    errorCode = 0;
    value = static_cast<int>(model.value);
    return 1;
}
