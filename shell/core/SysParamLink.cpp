// The link operations of the system object: opening the port from the
// configuration, the connection check, the status refresh and the motor model.
#include "shell/core/SysParam.h"

namespace {

// Registers of the link itself.
constexpr unsigned kRegMotorModel = 0x0000;     // H0000
constexpr unsigned kRegNonStdNo = 0x0002;       // H0002, 16 or 32 bits as the table says
constexpr unsigned kRegFuncCodeVer = 0x0100;    // H0100: a good read proves the connection
constexpr unsigned kRegFpgaVer = 0x0101;        // H0101
constexpr unsigned kRegWordOrder = 0x0C1A;      // H0C26
constexpr unsigned kRegSampleRate = 0x3209;     // >= 1000 on a new-generation drive
constexpr unsigned kRegCaptureCtrl = 0x3214;    // 2 stops any capture
constexpr uint32_t kCaptureStop = 2;
constexpr uint32_t kNewDriveMinRate = 1000;
constexpr int kStopWriteTries = 20;             // a drive busy with a capture may ignore the first stops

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
    ParseProtocol(m_strProtocol, parity, stopBits);
    return m_SeriesPort.Open(m_nComNum, m_nComBaud, 8, parity, stopBits);
}

int CSysParam::ConnectCheck()
{
    for (int attempt = 0; attempt < kStopWriteTries; ++attempt) {
        int ok;
        {
            QMutexLocker lock(&m_csComm);
            ok = m_ModbusRTU.WriteSingleRegister(m_SeriesPort, m_nModAddr, kRegCaptureCtrl, kCaptureStop);
        }
        if (ok)
            break;
    }

    uint32_t version = 0;
    int ok;
    {
        QMutexLocker lock(&m_csComm);
        ok = m_ModbusRTU.ReadSingleRegister(m_SeriesPort, m_nModAddr, kRegFuncCodeVer, &version);
    }
    if (!ok) {
        m_bConnected = 0;
        return 0;
    }
    m_bConnected = 1;
    m_nFuncCodeVersion = static_cast<int>(version);
    return 1;
}

int CSysParam::RefreshDriveInfo()
{
    // One try per request: this runs every second on the GUI thread, and a dead
    // link must cost no more than the first two time-outs.
    auto read = [this](unsigned address, uint32_t* value) {
        QMutexLocker lock(&m_csComm);
        return m_ModbusRTU.ReadSingleRegister(m_SeriesPort, m_nModAddr, address, value);
    };

    uint32_t value = 0;
    if (read(kRegWordOrder, &value))
        m_nWordOrder = static_cast<int>(value);

    if (!read(kRegFuncCodeVer, &value)) {
        m_bConnected = 0;
        return 0;
    }
    m_bConnected = 1;
    m_nFuncCodeVersion = static_cast<int>(value);

    if (read(kRegSampleRate, &value))
        m_bNewDrive = value >= kNewDriveMinRate ? 1 : 0;

    if (!m_bScopeSampling) {
        QMutexLocker lock(&m_csComm);
        m_ModbusRTU.WriteSingleRegister(m_SeriesPort, m_nModAddr, kRegCaptureCtrl, kCaptureStop);
    }

    if (read(kRegFpgaVer, &value))
        m_nFpgaVersion = static_cast<int>(value);

    CParamRecord nonStd;
    nonStd.m_nWidth = 16;  // a table without H0002 reads it as one register
    FindParameterByCode(QStringLiteral("H0002"), nonStd);
    if (nonStd.m_nWidth == 16) {
        if (read(kRegNonStdNo, &value))
            m_strNonStdNo = QString::number(static_cast<int>(value));
    } else {
        int ok;
        {
            QMutexLocker lock(&m_csComm);
            ok = m_ModbusRTU.ReadDoubleRegister(m_SeriesPort, m_nModAddr, kRegNonStdNo, &value, m_nWordOrder);
        }
        if (ok)
            m_strNonStdNo = QString::number(value, 16).toUpper();
    }
    return 1;
}

int CSysParam::ReadMotorModel(int& errorCode, int& value)
{
    uint32_t model = 0;
    int ok;
    {
        QMutexLocker lock(&m_csComm);
        ok = m_ModbusRTU.ReadSingleRegister(m_SeriesPort, m_nModAddr, kRegMotorModel, &model);
    }
    if (!ok)
        return 0;
    errorCode = 0;
    value = static_cast<int>(model);
    return 1;
}
