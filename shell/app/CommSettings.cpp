/*
 * Supplies the fixed choice lists of the communication dialog and the conversions between its
 * texts and link settings. The index lookups fall back when the wanted entry is missing.
 * FromChoices parses the chosen texts back into numbers, and Link repacks them as the system
 * object's link settings. DescribeOpenError picks a translated message by port error code.
 */
#include "shell/app/CommSettings.h"

#include "shell/core/LangText.h"
#include "platform/drivelink/SeriesPort.h"
#include "shell/core/SysParam.h"
#include "shell/core/TextNumber.h"

namespace {

constexpr int kMaxSlave = 247;   // the highest Modbus unicast address
constexpr int kPortPrefix = 3;   // "COM" before the port number
constexpr int kMaxByte = 255;    // the slave address is one byte on the wire

}  // namespace

QStringList CCommSettings::BaudChoices()
{
    return {QStringLiteral("2400"),  QStringLiteral("4800"),  QStringLiteral("9600"), QStringLiteral("19200"),
            QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")};
}

QStringList CCommSettings::SlaveChoices()
{
    QStringList out;
    // List index i holds address i + 1, so an address selects index address - 1.
    for (int i = 1; i <= kMaxSlave; ++i)
        out << QString::number(i);
    return out;
}

QStringList CCommSettings::ProtocolChoices()
{
    return {QStringLiteral("8-N-2"), QStringLiteral("8-E-1"), QStringLiteral("8-O-1"), QStringLiteral("8-N-1")};
}

int CCommSettings::PortIndex(const QStringList& ports, int comNum)
{
    if (ports.isEmpty())
        return -1;
    const int index = ports.indexOf(QStringLiteral("COM%1").arg(comNum));
    // A configured port that is not listed selects the first entry rather than nothing.
    return index < 0 ? 0 : index;
}

int CCommSettings::PrefixIndex(const QStringList& entries, const QString& prefix)
{
    for (int i = 0; i < entries.size(); ++i) {
        // The first match wins, so list order decides: a prefix "115" selects "115200".
        if (entries.at(i).startsWith(prefix))
            return i;
    }
    return -1;
}

CCommSettings CCommSettings::FromChoices(const QString& port, const QString& baud, const QString& slave,
                                         const QString& protocol)
{
    CCommSettings s;
    // "COM12".mid(3) is "12"; a name without the three-letter prefix still loses its first three
    // characters.
    s.m_nComNum = textnum::AtoI(port.mid(kPortPrefix));
    s.m_nComBaud = textnum::AtoI(baud);
    const int address = textnum::AtoI(slave);
    // An out-of-range value becomes 0 rather than wrapping: 300 gives 0, not 44.
    s.m_nModAddr = static_cast<uint8_t>(address >= 0 && address <= kMaxByte ? address : 0);
    s.m_strProtocol = protocol;
    return s;
}

CLinkSettings CCommSettings::Link() const
{
    CLinkSettings link;
    link.comNum = m_nComNum;
    link.slave = m_nModAddr;
    link.baud = m_nComBaud;
    link.protocol = m_strProtocol;
    return link;
}

CCommSettings::OpenFailure CCommSettings::DescribeOpenError(unsigned long code, int comNum)
{
    OpenFailure failure;
    failure.caption = GetLangString(QStringLiteral("IDS_DlgCommSetting_10"));
    // Any code other than the two named ones gets the generic text, which includes the code.
    if (code == CSeriesPort::kErrNotFound)
        failure.text = LangFormat("IDS_DlgCommSetting_9", comNum);
    else if (code == CSeriesPort::kErrAccessDenied)
        failure.text = LangFormat("IDS_DlgCommSetting_11", comNum);
    else
        failure.text = LangFormat("IDS_DlgCommSetting_12", comNum, static_cast<int>(code));
    return failure;
}
