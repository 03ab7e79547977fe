/*
 * Tests how serial devices get COM numbers. NumberPorts numbers the devices by family and lets
 * registered number-to-path entries override them. ParsePortList reads the "n=path,…" form of that
 * map. RegisterPort, DevicePathForNumber and AvailablePorts share one registry for the process.
 */
#include "platform/SerialPortList.h"

#include <gmock/gmock.h>

namespace {

using serialports::Device;
using serialports::PortInfo;

// number, name, device path: what a caller of the list sees.
QStringList Summary(const QList<PortInfo>& ports)
{
    // Each line reads "number name path", with name and path filling %2 and %3.
    QStringList lines;
    for (const PortInfo& p : ports)
        lines.append(QStringLiteral("%1 %2 %3").arg(p.number).arg(p.name, p.devicePath));
    return lines;
}

// The devices are in scrambled order on purpose: the result comes out sorted by number, whatever
// the input order.
const QList<Device> kMachine = {
    {"/dev/ttyAMA10", ""}, {"/dev/ttyUSB1", "FT232R"}, {"/dev/ttyS0", ""},  {"/dev/ttyACM0", "CDC"},
    {"/dev/ttyS31", ""},   {"/dev/ttyAMA2", ""},       {"/dev/ttyS32", ""}, {"/dev/ttyUSB0", "CH340"},
};

TEST(PortNumbering, FamiliesKeepTheirBlocksAndTheRestFollowInOrder)
{
    // ttyS0..ttyS31 take 1..32 and ttyUSB counts from 33, while ttyACM counts from 65. The rest
    // take 97 onward in natural order: ttyAMA2 comes before ttyAMA10, and ttyS32, outside its
    // family's block, comes last.
    EXPECT_THAT(Summary(serialports::NumberPorts(kMachine, {})),
                ::testing::ElementsAre("1 COM1 /dev/ttyS0", "32 COM32 /dev/ttyS31", "33 COM33 /dev/ttyUSB0",
                                       "34 COM34 /dev/ttyUSB1", "65 COM65 /dev/ttyACM0", "97 COM97 /dev/ttyAMA2",
                                       "98 COM98 /dev/ttyAMA10", "99 COM99 /dev/ttyS32"));
}

TEST(PortNumbering, RegisteredPortsTakeTheirNumber)
{
    const struct {
        const char* name;
        QMap<int, QString> registered;
        QStringList expected;
    } rows[] = {
        {"FreeNumber", {{9, "/dev/pts/3"}}, {"1 COM1 /dev/ttyS0", "9 COM9 /dev/pts/3", "33 COM33 /dev/ttyUSB0"}},
        {"HidesDeviceOfThatNumber", {{33, "/dev/pts/4"}}, {"1 COM1 /dev/ttyS0", "33 COM33 /dev/pts/4"}},
        {"DeviceListedOnlyUnderItsRegisteredNumber",
         {{5, "/dev/ttyUSB0"}},
         {"1 COM1 /dev/ttyS0", "5 COM5 /dev/ttyUSB0"}},
    };
    // Without registrations these two would be COM1 and COM33.
    const QList<Device> devices = {{"/dev/ttyUSB0", ""}, {"/dev/ttyS0", ""}};
    for (const auto& row : rows)
        EXPECT_EQ(Summary(serialports::NumberPorts(devices, row.registered)), row.expected) << row.name;
}

TEST(PortNumbering, WindowsNamesKeepTheirNumber)
{
    // The number comes from the name, and the device path is kept as given, "\\.\" prefix
    // included.
    EXPECT_THAT(Summary(serialports::NumberPorts({{"COM3", ""}, {"\\\\.\\COM12", ""}}, {})),
                ::testing::ElementsAre("3 COM3 COM3", "12 COM12 \\\\.\\COM12"));
}

TEST(PortList, ParsesTheEnvironmentForm)
{
    using Map = QMap<int, QString>;
    EXPECT_EQ(serialports::ParsePortList("9=/dev/pts/3,10=/dev/pts/4"), (Map{{9, "/dev/pts/3"}, {10, "/dev/pts/4"}}));
    EXPECT_EQ(serialports::ParsePortList(" 9 = /dev/pts/3 ,"), (Map{{9, "/dev/pts/3"}}));
    // Non-numeric, zero, negative, empty-path, empty-number and '='-less entries are all dropped,
    // while the valid 7 is kept.
    EXPECT_EQ(serialports::ParsePortList("x=/dev/a,0=/dev/b,-2=/dev/e,5=,=/dev/c,/dev/f,7=/dev/d"),
              (Map{{7, "/dev/d"}}));
    EXPECT_TRUE(serialports::ParsePortList("").isEmpty());
}

TEST(PortList, RegisteredPortIsFoundByNumberUntilUnregistered)
{
    // A number this high makes the registered port the last one in the sorted list.
    constexpr int kNumber = 900;  // far above any number the system's devices get here
    serialports::RegisterPort(kNumber, "/dev/pts/77");
    EXPECT_EQ(serialports::DevicePathForNumber(kNumber), "/dev/pts/77");
    const QList<PortInfo> ports = serialports::AvailablePorts();
    ASSERT_FALSE(ports.isEmpty());
    EXPECT_EQ(ports.back().name, "COM900");
    EXPECT_TRUE(std::is_sorted(ports.cbegin(), ports.cend(),
                               [](const PortInfo& a, const PortInfo& b) { return a.number < b.number; }));

    // The registry outlives the test, so the entry is removed here.
    serialports::UnregisterPort(kNumber);
    EXPECT_TRUE(serialports::DevicePathForNumber(kNumber).isEmpty());
}

}  // namespace
