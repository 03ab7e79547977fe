/*
 * Lists serial ports under COM numbers. NumberPorts gives the system's devices fixed blocks by
 * family, numbers the rest after them, then lays the registered ports over the result. Registered
 * ports live in one mutex-guarded registry, seeded once from VELMORA_PORTS by whichever public
 * call comes first. AvailablePorts and DevicePathForNumber read the registry under the lock and
 * ask the system only outside it.
 */
#include "platform/SerialPortList.h"

#include "platform/PlatformLog.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSerialPortInfo>

#include <algorithm>


namespace serialports {

namespace {

// Each family of device gets its own block of 32 numbers, so plugging in a USB
// adapter never renumbers the on-board ports.
constexpr int kFamilySize = 32;
// ttyS indices 0..31 map to 1..32, ttyUSB to 33..64 and ttyACM to 65..96; other devices start at
// 97.
constexpr int kFirstUsb = 33;
constexpr int kFirstAcm = 65;
constexpr int kFirstOther = 97;

struct Registry {
    QMutex mutex;
    bool envRead = false;           // guarded by mutex
    QMap<int, QString> registered;  // guarded by mutex
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// VELMORA_PORTS is read once, before the first registration takes effect, so a
// later RegisterPort wins over the environment.
void ReadEnvironmentLocked(Registry& r)
{
    // Runs under the caller's lock. Every registry call passes through here first, so a
    // RegisterPort or UnregisterPort is always applied on top of the environment, never undone by
    // it.
    if (r.envRead)
        return;
    r.envRead = true;
    const QMap<int, QString> fromEnv = ParsePortList(qEnvironmentVariable("VELMORA_PORTS"));
    for (auto it = fromEnv.cbegin(); it != fromEnv.cend(); ++it)
        r.registered.insert(it.key(), it.value());
}

// The number of a device in a fixed family, or 0 when it belongs to the rest.
int FamilyNumber(const QString& devicePath)
{
    static const QRegularExpression family(
        QStringLiteral("^/dev/tty(S|USB|ACM)(\\d{1,9})$"));
    static const QRegularExpression windowsName(
        QStringLiteral("^(?:\\\\\\\\\\.\\\\)?COM(\\d{1,9})$"), QRegularExpression::CaseInsensitiveOption);

    // A Windows name, COMn or \\.\COMn, keeps its own number n with no family limit: COM5 gives 5.
    if (const auto m = windowsName.match(devicePath); m.hasMatch())
        return m.captured(1).toInt();
    const auto m = family.match(devicePath);
    if (!m.hasMatch())
        return 0;
    const int index = m.captured(2).toInt();
    // An index past 31 would run into the next family's block, so /dev/ttyUSB40 is numbered with
    // the rest from 97 instead.
    if (index >= kFamilySize)
        return 0;
    const QString kind = m.captured(1);
    if (kind == QLatin1String("S"))
        return index + 1;
    if (kind == QLatin1String("USB"))
        return kFirstUsb + index;
    return kFirstAcm + index;
}

// Orders "ttyAMA2" before "ttyAMA10": the text before the trailing digits,
// then the trailing number.
bool NaturalLess(const QString& a, const QString& b)
{
    auto split = [](const QString& s) {
        qsizetype i = s.size();
        while (i > 0 && s.at(i - 1).isDigit())
            --i;
        // "ttyAMA10" splits into ("ttyAMA", 10); a name without trailing digits compares with
        // number 0. The final text comparison orders ties such as "x01" and "x1".
        return std::make_pair(s.left(i), s.mid(i).toULongLong());
    };
    const auto sa = split(a);
    const auto sb = split(b);
    if (sa.first != sb.first)
        return sa.first < sb.first;
    if (sa.second != sb.second)
        return sa.second < sb.second;
    return a < b;
}

QList<Device> SystemDevices()
{
    QList<Device> devices;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports)
        devices.append({info.systemLocation(), info.description()});
    return devices;
}

}  // namespace

QList<PortInfo> NumberPorts(const QList<Device>& devices, const QMap<int, QString>& registered)
{
    QMap<int, PortInfo> byNumber;
    QList<Device> rest;
    for (const Device& d : devices) {
        if (std::find(registered.cbegin(), registered.cend(), d.devicePath) != registered.cend())
            continue;  // listed under its registered number
        const int number = FamilyNumber(d.devicePath);
        if (number == 0) {
            rest.append(d);
            continue;
        }
        // When two devices map to one number, the first in the system's list keeps it: COM3 and
        // /dev/ttyS2 both give 3.
        if (!byNumber.contains(number))
            byNumber.insert(number, {number, QString(), d.devicePath, d.description});
    }
    std::sort(rest.begin(), rest.end(),
              [](const Device& a, const Device& b) { return NaturalLess(a.devicePath, b.devicePath); });
    // The rest take consecutive numbers from 97 in natural order: ttyAMA0, ttyAMA2 and ttyAMA10
    // become 97, 98 and 99.
    for (int i = 0; i < rest.size(); ++i)
        byNumber.insert(kFirstOther + i, {kFirstOther + i, QString(), rest[i].devicePath, rest[i].description});

    // Inserted last, a registered port replaces any device that took the same number.
    for (auto it = registered.cbegin(); it != registered.cend(); ++it)
        byNumber.insert(it.key(), {it.key(), QString(), it.value(), QStringLiteral("Registered port")});

    QList<PortInfo> ports;
    ports.reserve(byNumber.size());
    // QMap iterates by key, so the list comes out sorted by number.
    for (PortInfo p : std::as_const(byNumber)) {
        p.name = QStringLiteral("COM%1").arg(p.number);
        ports.append(p);
    }
    return ports;
}

QMap<int, QString> ParsePortList(const QString& text)
{
    QMap<int, QString> ports;
    const QStringList entries = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        bool ok = false;
        // An entry without '=', or one starting with it, gets number 0 and is dropped. " 9 =
        // /dev/pts/3" trims to 9 and "/dev/pts/3". A repeated number replaces the earlier entry.
        const int number = eq > 0 ? entry.left(eq).trimmed().toInt(&ok) : 0;
        const QString path = eq > 0 ? entry.mid(eq + 1).trimmed() : QString();
        if (!ok || number <= 0 || path.isEmpty()) {
            qCWarning(lcPlatform) << "ignoring port entry" << entry;
            continue;
        }
        ports.insert(number, path);
    }
    return ports;
}

QList<PortInfo> AvailablePorts()
{
    QMap<int, QString> registered;
    {
        Registry& r = TheRegistry();
        QMutexLocker lock(&r.mutex);
        ReadEnvironmentLocked(r);
        registered = r.registered;
    }
    return NumberPorts(SystemDevices(), registered);
}

QString DevicePathForNumber(int number)
{
    {
        Registry& r = TheRegistry();
        QMutexLocker lock(&r.mutex);
        ReadEnvironmentLocked(r);
        const auto it = r.registered.constFind(number);
        if (it != r.registered.cend())
            return it.value();  // no need to ask the system
    }
    const QList<PortInfo> ports = AvailablePorts();
    for (const PortInfo& p : ports) {
        if (p.number == number)
            return p.devicePath;
    }
    return QString();
}

void RegisterPort(int number, const QString& devicePath)
{
    if (number <= 0 || devicePath.isEmpty())
        return;
    Registry& r = TheRegistry();
    QMutexLocker lock(&r.mutex);
    ReadEnvironmentLocked(r);
    r.registered.insert(number, devicePath);
}

void UnregisterPort(int number)
{
    Registry& r = TheRegistry();
    QMutexLocker lock(&r.mutex);
    ReadEnvironmentLocked(r);
    r.registered.remove(number);
}

}  // namespace serialports
