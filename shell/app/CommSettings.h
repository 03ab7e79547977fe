#pragma once
#include <QString>
#include <QStringList>

#include <cstdint>

class CSysParam;
struct CLinkSettings;

// The link settings the communication settings dialog edits, as values, with
// the rules that fill its lists, select the configured entries, read the
// chosen texts back and describe a port that would not open.
class CCommSettings {
public:
    int m_nComNum = 0;
    int m_nComBaud = 0;
    uint8_t m_nModAddr = 0;
    QString m_strProtocol;

    // "2400" ... "115200", in the order the list shows them.
    static QStringList BaudChoices();
    // "1" ... "247".
    static QStringList SlaveChoices();
    // "8-N-2", "8-E-1", "8-O-1", "8-N-1".
    static QStringList ProtocolChoices();

    // The index of the entry that is exactly "COM<comNum>"; 0 when there is
    // none; -1 for an empty list.
    static int PortIndex(const QStringList& ports, int comNum);
    // The index of the first entry that begins with prefix; -1 when none does.
    static int PrefixIndex(const QStringList& entries, const QString& prefix);

    // The settings of the chosen texts: the port is the number after the first
    // three characters ("COM12" gives 12), the others are numbers or the text
    // itself. A text that is not a number reads as 0; a slave outside 0..255 as 0.
    static CCommSettings FromChoices(const QString& port, const QString& baud, const QString& slave,
                                     const QString& protocol);
    // Port, baud, slave and frame format as the system object's link settings.
    CLinkSettings Link() const;

    // The message for a port that did not open with the port error code:
    // missing port (2), no access (5), or any other failure with its code.
    struct OpenFailure {
        QString text;
        QString caption;
    };
    static OpenFailure DescribeOpenError(unsigned long code, int comNum);
};
