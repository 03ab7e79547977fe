// The port search against simulated drives registered as serial ports: the
// order over ports, rates and slaves, its progress reports, what it logs and
// shows, the word order it keeps, stopping, and the dialog that runs it in a
// worker thread.
#include "shell/core/ControlId.h"
#include "tests/support/LanguageScope.h"
#include "shell/app/PortSearch.h"
#include "shell/app/PortSearchDlg.h"
#include "platform/drivelink/ModbusRTU.h"
#include "platform/drivelink/SeriesPort.h"
#include "shell/core/DriveIo.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/portsearch/SimulatedPorts.h"
#include "shell/core/VelmoraApp.h"
#include "tools/drivesim/SlaveFrames.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <tuple>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using Report = std::tuple<int, int, int, int>;  // port, position, shown slave, baud

constexpr int kDrivePort = 61;
constexpr int kOtherPort = 62;
constexpr int kNotAPort = 63;
constexpr int kModemPort = 64;
// The reads no drive can answer (another slave address, another rate) wait
// only this long, which keeps a scan of a thousand of them at seconds.
constexpr int kScanTimeoutMs = 4;
// The requests the drive answers wait this long: on a loaded machine the
// simulated drive's thread may not run for tens of milliseconds, and a
// time-out there would change what the search does.
constexpr int kAnsweredTimeoutMs = 1000;
// Room for the scheduler of a loaded machine on top of the product's own times.
constexpr int kMarginMs = 2000;

drivesim::Options DriveAt(uint8_t slave, int baud)
{
    drivesim::Options options;
    options.slave = slave;
    options.baud = baud;
    options.stopBits = 2;
    return options;
}

class PortSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.IsValid());
        m_sys.m_nComNum = kDrivePort;
        m_sys.m_nComBaud = 57600;
        m_sys.m_nModAddr = 1;
        m_sys.m_strProtocol = QStringLiteral("8-N-2");
        m_sys.m_nWordOrder = 0;
        m_sys.m_bConnected = 0;
        m_sys.m_ModbusRTU.SetResponseTimeoutMs(kScanTimeoutMs);
    }

    // A search over this test's ports that records its reports, stops
    // itself after m_stopAfter reports (0: never), and from the report
    // m_answeredFrom on (the last before the read the drive answers) waits
    // for answers as long as a loaded machine needs.
    std::unique_ptr<CPortSearch> MakeSearch()
    {
        auto search = std::make_unique<CPortSearch>(m_sys, m_stop);
        search->SetPortList([this] { return m_ports.List(); });
        search->SetProgressReport([this](int port, int position, int shown, int baud) {
            m_reports.emplace_back(port, position, shown, baud);
            if (m_stopAfter != 0 && m_reports.size() == m_stopAfter)
                m_stop = 1;
            if (m_reports.back() == m_answeredFrom)
                m_sys.m_ModbusRTU.SetResponseTimeoutMs(kAnsweredTimeoutMs);
        });
        return search;
    }

    std::string Log() const { return m_folder.Read(QStringLiteral("Velmora.log")).toStdString(); }

    // The longest one request of the search may take at 57600 baud with a
    // response time-out of timeoutMs, a wait for silence included.
    static int RequestBoundMs(int timeoutMs)
    {
        CModbusRTU master;
        master.SetResponseTimeoutMs(timeoutMs);
        return master.LongestExchangeMs(57600, 11, 8, 8);
    }

    // The longest the capture stop that opens a probe takes when nothing
    // answers it: 20 tries, each after the first no sooner than the pace
    // after a lost answer from when the one before it began.
    static int UnansweredStopBoundMs(int timeoutMs)
    {
        return 20 * RequestBoundMs(timeoutMs) + 19 * kLostAnswerRetryMs;
    }

    // Everything put on a drive's line so far, as the drive logged it. The
    // drive's thread may log a request after the master gave up waiting for
    // its answer, so a mark of the test's own follows on the line, and the
    // log counts once the mark is in it: the drive takes requests in order.
    static std::vector<drivesim::LoggedRequest> AllSentTo(int portNumber, const drivesim::DriveSimulator& drive)
    {
        constexpr uint8_t kMarkSlave = 200;
        constexpr uint16_t kMarkAddress = 0xABCD;
        const auto isMark = [](const drivesim::LoggedRequest& r) {
            return r.slave == kMarkSlave && r.function == 0x03 && r.address == kMarkAddress;
        };
        CSeriesPort port;
        CModbusRTU master;
        master.SetResponseTimeoutMs(kScanTimeoutMs);
        uint32_t value = 0;
        EXPECT_NE(port.Open(portNumber, 57600, 8, 0, 2), 0);
        master.ReadSingleRegister(port, kMarkSlave, kMarkAddress, &value);  // nobody answers it
        port.Close();
        QElapsedTimer waited;
        waited.start();
        std::vector<drivesim::LoggedRequest> log = drive.RequestLog();
        while ((log.empty() || !isMark(log.back())) && waited.elapsed() < kMarginMs) {
            drive.WaitForRequests(log.size() + 1, static_cast<int>(kMarginMs - waited.elapsed()));
            log = drive.RequestLog();
        }
        if (log.empty() || !isMark(log.back())) {
            ADD_FAILURE() << "the drive on COM" << portNumber << " did not log the test's mark";
            return log;
        }
        log.pop_back();
        return log;
    }

    CSysParam& m_sys = theApp.m_SysParam;
    ProgramFolder m_folder;
    LanguageScope m_language{m_folder, QStringLiteral("EnglishUS")};
    SimulatedPorts m_ports{theApp.m_SysParam};
    ScopedPrompts m_prompts;
    std::atomic<int> m_stop{0};
    size_t m_stopAfter = 0;
    Report m_answeredFrom{0, 0, 0, 0};
    std::vector<Report> m_reports;
};

// --- the search ---------------------------------------------------------------

TEST_F(PortSearchTest, DriveAtTheConfiguredSettingsAnswersWithoutAReport)
{
    drivesim::DriveSimulator* drive = m_ports.AddDrive(kDrivePort, DriveAt(1, 57600));
    ASSERT_TRUE(drive);
    drive->SetRegister(0x0C1A, 1);
    m_sys.m_ModbusRTU.SetResponseTimeoutMs(kAnsweredTimeoutMs);  // every request is answered

    auto search = MakeSearch();
    EXPECT_EQ(search->SearchSerialPorts(), 1);
    EXPECT_TRUE(m_reports.empty());
    EXPECT_THAT(SimulatedPorts::TakeRequests(*drive), ElementsAre("W3214=2", "R0100", "R0C1A"));

    search->ApplyTo(m_sys);
    EXPECT_EQ(m_sys.m_bConnected, 1);
    EXPECT_EQ(m_sys.m_nComNum, kDrivePort);
    EXPECT_EQ(m_sys.m_nComBaud, 57600);
    EXPECT_EQ(m_sys.m_nModAddr, 1);
    EXPECT_EQ(m_sys.m_nWordOrder, 1);
    EXPECT_THAT(Log(), HasSubstr("drive found on COM61 at 57600 baud, slave address 1. High word first (word order 1)."));
    EXPECT_THAT(Log(), HasSubstr("Word order 1, parameter database " + m_sys.m_strDSN.toStdString() + "."));
}

// A drive the program's port lost a reply of may still send it: the search's
// own port on that line knows the drive out of step, sends its capture stop
// at once and takes its echo for the drive being in step again, whenever the
// late reply comes, and hands the line back in step for the program's port
// to open again.
enum class LateReply {
    Never,
    WhileNoPortIsOpen,    // the search's port opens onto it, or its stop finds it waiting
    AheadOfTheStopsEcho,  // the drive answers the old read once the stop reached it
};

class PortSearchLineTest : public PortSearchTest, public ::testing::WithParamInterface<LateReply> {};

INSTANTIATE_TEST_SUITE_P(LateReplies, PortSearchLineTest,
                         ::testing::Values(LateReply::Never, LateReply::WhileNoPortIsOpen,
                                           LateReply::AheadOfTheStopsEcho),
                         [](const ::testing::TestParamInfo<LateReply>& info) {
                             switch (info.param) {
                             case LateReply::Never: return "Never";
                             case LateReply::WhileNoPortIsOpen: return "WhileNoPortIsOpen";
                             case LateReply::AheadOfTheStopsEcho: return "AheadOfTheStopsEcho";
                             }
                             return "Unknown";
                         });

TEST_P(PortSearchLineTest, TheSearchTakesTheLineOverFromTheProgramsPortAndHandsItBack)
{
    drivesim::DriveSimulator* drive = m_ports.AddDrive(kDrivePort, DriveAt(1, 57600));
    ASSERT_TRUE(drive);
    drive->SetRegister(0x0100, 0x0203);
    ASSERT_NE(m_sys.OpenSerialPort(), 0);
    drive->InjectFault({drivesim::Fault::NoReply, 1});
    EXPECT_FALSE(CDriveIo(m_sys).Read(0x0100).ok);
    ASSERT_TRUE(m_sys.m_SeriesPort.IsOutOfStep(1));
    m_sys.ClosePort();
    // A reply to that read (one register) that the drive sends late, with
    // a value the register no longer holds.
    std::vector<uint8_t> lateReply = {0x01, 0x03, 0x02, 0x12, 0x34};
    drivesim::AppendCrc(&lateReply);
    if (GetParam() == LateReply::WhileNoPortIsOpen) {
        ASSERT_TRUE(drive->SendRaw(lateReply));
    }
    if (GetParam() == LateReply::AheadOfTheStopsEcho) {
        auto sent = std::make_shared<std::atomic<bool>>(false);
        drive->AddRequestHook([lateReply, sent](drivesim::DriveSimulator& sim, const drivesim::LoggedRequest& r) {
            if (r.function == 0x06 && !sent->exchange(true)) {
                EXPECT_TRUE(sim.SendRaw(lateReply));
            }
            return true;
        });
    }
    m_sys.m_ModbusRTU.SetResponseTimeoutMs(kAnsweredTimeoutMs);  // every request of the search is answered

    auto search = MakeSearch();
    EXPECT_EQ(search->SearchSerialPorts(), 1);
    EXPECT_TRUE(m_reports.empty()) << "the read at the configured slave answered";
    // The program's read; the search's capture stop, without a resync first;
    // its echo shows the drive in step, so the search's read goes itself
    // (one register, no resync read of three or four before it); the word
    // order. The last was answered, so the drive has logged them all.
    EXPECT_THAT(SimulatedPorts::TakeRequests(*drive), ElementsAre("R0100", "W3214=2", "R0100", "R0C1A"));

    search->ApplyTo(m_sys);
    ASSERT_NE(m_sys.OpenSerialPort(), 0);
    EXPECT_FALSE(m_sys.m_SeriesPort.IsLineDirty());
    const RegResult read = CDriveIo(m_sys).Read(0x0100);
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.value, 0x0203u) << "the drive's reply, not the late one";
    EXPECT_THAT(SimulatedPorts::TakeRequests(*drive), ElementsAre("R0100"));
}

TEST_F(PortSearchTest, DriveAtAnotherSlaveIsFoundByTheSlaveScanAtTheConfiguredRate)
{
    drivesim::DriveSimulator* drive = m_ports.AddDrive(kDrivePort, DriveAt(5, 57600));
    ASSERT_TRUE(drive);
    m_answeredFrom = {kDrivePort, 4, 4, 57600};

    auto search = MakeSearch();
    EXPECT_EQ(search->SearchSerialPorts(), 1);

    std::vector<Report> expected = {{kDrivePort, 1, 0, 57600}};
    for (int k = 1; k <= 5; ++k)
        expected.emplace_back(kDrivePort, k, k, 57600);
    EXPECT_EQ(m_reports, expected);
    EXPECT_EQ(search->Found().slave, 5);
    EXPECT_EQ(search->Found().baud, 57600);
    for (const drivesim::LoggedRequest& r : drive->RequestLog())
        EXPECT_TRUE(r.matchedLine) << "no other rate was tried";
}

TEST_F(PortSearchTest, DriveAtAnotherRateIsFoundAfterTheFasterRatesWereScanned)
{
    drivesim::DriveSimulator* drive = m_ports.AddDrive(kDrivePort, DriveAt(1, 9600));
    ASSERT_TRUE(drive);
    m_answeredFrom = {kDrivePort, 247, 247, 19200};

    auto search = MakeSearch();
    EXPECT_EQ(search->SearchSerialPorts(), 1);

    // Each of 57600 (the configured rate), 115200, 38400 and 19200: a report
    // after the read at the configured slave, then one per slave 1..247. At
    // 9600 the first read answers.
    constexpr size_t kPerRate = 1 + CPortSearch::kMaxSlave;
    ASSERT_EQ(m_reports.size(), 4 * kPerRate);
    const int rates[] = {57600, 115200, 38400, 19200};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(m_reports[i * kPerRate], Report(kDrivePort, 1, 0, rates[i]));
        EXPECT_EQ(m_reports[i * kPerRate + 1], Report(kDrivePort, 1, 1, rates[i]));
        EXPECT_EQ(m_reports[i * kPerRate + kPerRate - 1], Report(kDrivePort, 247, 247, rates[i]));
    }
    EXPECT_EQ(search->Found().baud, 9600);
    EXPECT_EQ(search->Found().slave, 1);
}

TEST_F(PortSearchTest, ConfiguredPortComesFirstAndNoPortIsProbedTwiceOrAsASoftModem)
{
    // The port list: a soft modem (with a drive behind it that must never be
    // asked), the configured port (a file that does not open as a port), and
    // a port with a drive.
    drivesim::DriveSimulator* behindModem =
        m_ports.AddDrive(kModemPort, DriveAt(1, 57600), m_folder.File(QStringLiteral("Winachsf0")));
    ASSERT_TRUE(behindModem);
    ASSERT_TRUE(m_folder.Write(QStringLiteral("not-a-port"), QStringLiteral("x")));
    m_ports.AddPort(kNotAPort, m_folder.File(QStringLiteral("not-a-port")));
    drivesim::DriveSimulator* drive = m_ports.AddDrive(kDrivePort, DriveAt(1, 57600));
    ASSERT_TRUE(drive);
    m_sys.m_nComNum = kNotAPort;
    m_sys.m_ModbusRTU.SetResponseTimeoutMs(kAnsweredTimeoutMs);  // every request is answered
    m_prompts.Expect(QStringLiteral("COM63 cannot be opened"), prompt::IDOK);

    auto search = MakeSearch();
    EXPECT_EQ(search->SearchSerialPorts(), 1);
    EXPECT_EQ(search->Found().comNum, kDrivePort);
    EXPECT_EQ(m_prompts.Texts().size(), 1) << "the configured port is opened once";
    EXPECT_TRUE(AllSentTo(kModemPort, *behindModem).empty());
}

// The configured port's device is gone (a simulated drive restarted on
// another pseudo-terminal, an adapter unplugged): the search says that the
// port does not exist, not that another program may hold it, and goes on.
TEST_F(PortSearchTest, ConfiguredPortWhoseDeviceIsGoneIsSaidNotToExist)
{
    m_ports.AddPort(kNotAPort, m_folder.File(QStringLiteral("gone")));
    drivesim::DriveSimulator* drive = m_ports.AddDrive(kDrivePort, DriveAt(1, 57600));
    ASSERT_TRUE(drive);
    m_sys.m_nComNum = kNotAPort;
    m_sys.m_ModbusRTU.SetResponseTimeoutMs(kAnsweredTimeoutMs);  // every request is answered
    m_prompts.Expect(QStringLiteral("COM63 does not exist."), prompt::IDOK);

    auto search = MakeSearch();
    EXPECT_EQ(search->SearchSerialPorts(), 1);
    EXPECT_EQ(search->Found().comNum, kDrivePort);
    ASSERT_EQ(m_prompts.Texts().size(), 1);
    EXPECT_THAT(m_prompts.Texts().first().toStdString(), Not(HasSubstr("cannot be opened")));
}

TEST_F(PortSearchTest, NoPortAtAllIsShownAndLeavesTheConnectedFlag)
{
    ASSERT_TRUE(m_ports.AddDrive(kModemPort, DriveAt(1, 57600), m_folder.File(QStringLiteral("Winachsf0"))));
    m_sys.m_bConnected = 1;
    m_prompts.Expect(QStringLiteral("No serial port was found on this computer"), prompt::IDOK);

    auto search = MakeSearch();
    EXPECT_EQ(search->SearchSerialPorts(), 0);
    search->ApplyTo(m_sys);
    EXPECT_EQ(m_sys.m_bConnected, 1);
    EXPECT_THAT(Log(), HasSubstr("Port search: no serial port was found."));
}

TEST_F(PortSearchTest, UnreadableWordOrderKeepsThePreviousOne)
{
    drivesim::DriveSimulator* drive = m_ports.AddDrive(kDrivePort, DriveAt(1, 57600));
    ASSERT_TRUE(drive);
    drive->InjectFault({drivesim::Fault::NoReply, 1, 0x0C1A, 0, 0});
    m_sys.m_nWordOrder = 1;
    m_sys.m_ModbusRTU.SetResponseTimeoutMs(kAnsweredTimeoutMs);  // every request but the last is answered

    auto search = MakeSearch();
    EXPECT_EQ(search->SearchSerialPorts(), 1);
    search->ApplyTo(m_sys);
    EXPECT_EQ(m_sys.m_nWordOrder, 1);
    EXPECT_THAT(Log(), HasSubstr("COM61 at 57600 baud, slave address 1. \r\n")) << "no word-order text";
    EXPECT_THAT(Log(), HasSubstr("Word order 1, parameter database"));
}

TEST_F(PortSearchTest, StopTakesEffectBeforeTheNextRequest)
{
    drivesim::DriveSimulator* drive = m_ports.AddDrive(kDrivePort, DriveAt(1, 9600));
    drivesim::DriveSimulator* other = m_ports.AddDrive(kOtherPort, DriveAt(1, 57600));
    ASSERT_TRUE(drive && other);
    m_stopAfter = 10;

    auto search = MakeSearch();
    EXPECT_EQ(search->SearchSerialPorts(), 0);
    // 20 tries of the unanswered capture stop, the read at the configured
    // slave (report 1), then slaves 1 to 9 (reports 2 to 10), at most one
    // request a try (slave 1 is out of step: a resync request or a probe in
    // the read's place, or nothing while a resync is awaited);
    // nothing after the stop.
    const std::vector<drivesim::LoggedRequest> log = AllSentTo(kDrivePort, *drive);
    EXPECT_LE(log.size(), 20u + 1 + 9);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().slave, 9);
    EXPECT_EQ(log.back().address, 0x0100);
    EXPECT_TRUE(AllSentTo(kOtherPort, *other).empty());

    search->ApplyTo(m_sys);
    EXPECT_EQ(m_sys.m_nComNum, kDrivePort);
    EXPECT_EQ(m_sys.m_nComBaud, 57600);
    EXPECT_EQ(m_sys.m_nModAddr, 1);
    EXPECT_EQ(m_sys.m_bConnected, 0);
    EXPECT_THAT(Log(), HasSubstr("no drive answered on COM61."));
    EXPECT_THAT(Log(), Not(HasSubstr("on any serial port")));
}

// --- the dialog ---------------------------------------------------------------

TEST_F(PortSearchTest, DialogHandsTheFindOverOnceTheWorkerHasStopped)
{
    drivesim::DriveSimulator* drive = m_ports.AddDrive(kDrivePort, DriveAt(3, 57600));
    ASSERT_TRUE(drive);
    drive->SetRegister(0x0C1A, 1);
    ASSERT_TRUE(m_sys.OpenSerialPort());  // as the program has it before a search

    CBaudAutoDetectDlg dlg(m_sys, nullptr);
    dlg.SetPortList([this] { return m_ports.List(); });
    QSignalSpy progress(&dlg, &CBaudAutoDetectDlg::SearchProgress);
    QSignalSpy finished(&dlg, &QDialog::finished);
    // On the worker's thread, before its next request: from slave 3 on the drive answers.
    QObject::connect(&dlg, &CBaudAutoDetectDlg::SearchProgress, &dlg, [this](int, int position, int shown, int) {
        if (position == 2 && shown == 2)
            m_sys.m_ModbusRTU.SetResponseTimeoutMs(kAnsweredTimeoutMs);
    }, Qt::DirectConnection);
    dlg.open();

    // 20 capture stops, the read at slave 1, slaves 1 and 2 unanswered; slave 3 and the word order answered.
    constexpr int kUnansweredReads = 1 + 2;
    constexpr int kAnswered = 2;
    ASSERT_TRUE(finished.wait(CBaudAutoDetectDlg::kStartDelayMs + UnansweredStopBoundMs(kScanTimeoutMs)
                              + kUnansweredReads * RequestBoundMs(kScanTimeoutMs)
                              + kAnswered * RequestBoundMs(kAnsweredTimeoutMs) + kMarginMs));
    EXPECT_FALSE(dlg.IsSearching());
    EXPECT_EQ(progress.count(), 4);
    EXPECT_EQ(dlg.m_strStatus, QStringLiteral("Searching COM61 at 57600 baud, slave address 3"));
    EXPECT_EQ(m_sys.m_nModAddr, 3);
    EXPECT_EQ(m_sys.m_nComBaud, 57600);
    EXPECT_EQ(m_sys.m_bConnected, 1);
    EXPECT_EQ(m_sys.m_nWordOrder, 1);
    EXPECT_FALSE(m_sys.m_SeriesPort.IsOpen()) << "the search closed the program's port";
    EXPECT_TRUE(m_sys.OpenSerialPort()) << "the search's own port is released";
}

TEST_F(PortSearchTest, CancelEndsTheDialogAfterTheWorkerStoppedAndChangesNothing)
{
    // Long enough to tell one request from the many a slow cancel would wait for.
    constexpr int kCancelTimeoutMs = 50;
    m_sys.m_ModbusRTU.SetResponseTimeoutMs(kCancelTimeoutMs);
    drivesim::DriveSimulator* drive = m_ports.AddDrive(kDrivePort, DriveAt(1, 9600));
    ASSERT_TRUE(drive);

    CBaudAutoDetectDlg dlg(m_sys, nullptr);
    dlg.SetPortList([this] { return m_ports.List(); });
    auto* cancel = qobject_cast<QPushButton*>(GetDlgItem(&dlg, CBaudAutoDetectDlg::IDC_CANCEL));
    ASSERT_TRUE(cancel);
    QSignalSpy cancelled(cancel, &QPushButton::clicked);
    QSignalSpy finished(&dlg, &QDialog::finished);
    bool stillOpenAfterEsc = false;
    QObject::connect(&dlg, &CBaudAutoDetectDlg::SearchProgress, &dlg, [&] {
        if (!cancelled.isEmpty())
            return;
        QTest::keyClick(&dlg, Qt::Key_Escape);
        stillOpenAfterEsc = dlg.isVisible() && finished.isEmpty();
        cancel->click();
    });
    dlg.open();

    // The first report comes after the 20 capture stops and one read.
    ASSERT_TRUE(cancelled.wait(CBaudAutoDetectDlg::kStartDelayMs + UnansweredStopBoundMs(kCancelTimeoutMs)
                               + RequestBoundMs(kCancelTimeoutMs) + kMarginMs));
    EXPECT_TRUE(stillOpenAfterEsc) << "Esc does not end the search";
    // The request in progress, then the worker's end.
    ASSERT_TRUE(!finished.isEmpty() || finished.wait(RequestBoundMs(kCancelTimeoutMs) + kMarginMs));
    EXPECT_FALSE(dlg.IsSearching());
    EXPECT_EQ(m_sys.m_nComNum, kDrivePort);
    EXPECT_EQ(m_sys.m_nComBaud, 57600);
    EXPECT_EQ(m_sys.m_nModAddr, 1);
    EXPECT_EQ(m_sys.m_bConnected, 0);
    EXPECT_TRUE(m_sys.OpenSerialPort()) << "the search's own port is released";
    EXPECT_THAT(Log(), HasSubstr("no drive answered on COM61."));
}

TEST_F(PortSearchTest, CancelBeforeTheSearchBeganTouchesNothing)
{
    drivesim::DriveSimulator* drive = m_ports.AddDrive(kDrivePort, DriveAt(1, 57600));
    ASSERT_TRUE(drive);
    ASSERT_TRUE(m_sys.OpenSerialPort());

    CBaudAutoDetectDlg dlg(m_sys, nullptr);
    dlg.SetPortList([this] { return m_ports.List(); });
    QSignalSpy finished(&dlg, &QDialog::finished);
    dlg.open();
    qobject_cast<QPushButton*>(GetDlgItem(&dlg, CBaudAutoDetectDlg::IDC_CANCEL))->click();

    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(dlg.IsSearching());
    QTest::qWait(CBaudAutoDetectDlg::kStartDelayMs * 2);  // the start timer is gone: no search begins
    EXPECT_FALSE(dlg.IsSearching());
    EXPECT_TRUE(m_sys.m_SeriesPort.IsOpen());
    EXPECT_TRUE(drive->RequestLog().empty());
}

}  // namespace
