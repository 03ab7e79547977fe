#pragma once
#include <QList>
#include <QMap>
#include <QString>

// The serial ports the program can use, named by number as the user knows
// them (1 = COM1). Numbers are stable for a device name:
//   /dev/ttyS<n>   -> n + 1        (COM1..COM32 for the on-board ports)
//   /dev/ttyUSB<n> -> 33 + n       (USB adapters)
//   /dev/ttyACM<n> -> 65 + n       (CDC-ACM devices)
//   /dev/ttyAMA<n>, others -> 97 + their position in the sorted list of the rest
// A port registered with RegisterPort (a pseudo-terminal of the simulated drive,
// or VELMORA_PORTS="9=/dev/pts/3,10=/dev/pts/4" at start) takes its number and
// hides a device that had the same number.
namespace serialports {

struct PortInfo {
    int number = 0;
    QString name;        // "COM9"
    QString devicePath;  // "/dev/pts/3"
    QString description;
};

QList<PortInfo> AvailablePorts();  // sorted by number
QString DevicePathForNumber(int number);  // empty when no such port
void RegisterPort(int number, const QString& devicePath);
void UnregisterPort(int number);

// The numbering rule on its own (AvailablePorts applies it to the system's
// list and the registered ports). A registered port also hides a device with
// the same path, so a port is never listed twice.
struct Device {
    QString devicePath;  // "/dev/ttyUSB0"
    QString description;
};
QList<PortInfo> NumberPorts(const QList<Device>& devices, const QMap<int, QString>& registered);

// Reads "9=/dev/pts/3,10=/dev/pts/4" (the form of VELMORA_PORTS). Entries that
// are not a positive number, '=' and a path are skipped.
QMap<int, QString> ParsePortList(const QString& text);

}  // namespace serialports
