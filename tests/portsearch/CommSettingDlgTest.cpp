// The communication settings dialog against a simulated drive on port 42: a
// good connection, a drive that does not answer, and every kind of port that
// does not open; and the rules that fill and read its lists.
#include "shell/app/CommSettingDlg.h"
#include "shell/app/CommSettings.h"
#include "tests/support/DriveFixture.h"
#include "controls/ImageButton.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "platform/SerialPortList.h"
#include "shell/core/DriveIo.h"

#include <QComboBox>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// --- the rules of the lists ----------------------------------------------------

TEST(CommSettings, SelectsTheConfiguredPortExactlyOrTheFirst)
{
    const QStringList ports = {QStringLiteral("COM1"), QStringLiteral("COM12"), QStringLiteral("COM4")};
    EXPECT_EQ(CCommSettings::PortIndex(ports, 4), 2);
    EXPECT_EQ(CCommSettings::PortIndex(ports, 12), 1);
    EXPECT_EQ(CCommSettings::PortIndex({QStringLiteral("COM1")}, 4), 0);
    EXPECT_EQ(CCommSettings::PortIndex({QStringLiteral("COM12")}, 1), 0) << "COM1 is not a prefix match";
    EXPECT_EQ(CCommSettings::PortIndex({}, 4), -1);

    EXPECT_EQ(CCommSettings::PrefixIndex(CCommSettings::BaudChoices(), QStringLiteral("9600")), 2);
    EXPECT_EQ(CCommSettings::PrefixIndex(CCommSettings::ProtocolChoices(), QStringLiteral("8-O-1")), 2);
    EXPECT_EQ(CCommSettings::PrefixIndex(CCommSettings::BaudChoices(), QStringLiteral("1234")), -1);
}

TEST(CommSettings, ReadsTheChosenTexts)
{
    const CCommSettings s = CCommSettings::FromChoices(QStringLiteral("COM12"), QStringLiteral("115200"),
                                                       QStringLiteral("247"), QStringLiteral("8-E-1"));
    EXPECT_EQ(s.m_nComNum, 12);
    EXPECT_EQ(s.m_nComBaud, 115200);
    EXPECT_EQ(s.m_nModAddr, 247);
    EXPECT_EQ(s.m_strProtocol, QStringLiteral("8-E-1"));
    EXPECT_EQ(CCommSettings::FromChoices(QString(), QString(), QStringLiteral("300"), QString()).m_nComNum, 0)
        << "no port listed: port 0, which does not open";
}

// --- the dialog ----------------------------------------------------------------

// The drive on port 42 with the program's port open on it, the English texts,
// and a dialog whose lists start from the fixture's settings.
class CommSettingDlgTest : public DriveFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.IsValid());
        DriveFixture::SetUp();
        m_timeoutMs = Sys().m_ModbusRTU.GetResponseTimeoutMs();
        m_protocol = Sys().m_strProtocol;
        m_dlg = std::make_unique<CDlgCommSetting>(Sys(), nullptr);
        m_finished = std::make_unique<QSignalSpy>(m_dlg.get(), &QDialog::finished);
    }

    void TearDown() override
    {
        m_finished.reset();
        m_dlg.reset();
        Sys().m_ModbusRTU.SetResponseTimeoutMs(m_timeoutMs);
        Sys().m_strProtocol = m_protocol;
        DriveFixture::TearDown();
    }

    void Choose(const char* port, const char* baud, const char* slave, const char* protocol)
    {
        for (auto [box, text] : {std::pair{m_dlg->m_cbPort, port}, std::pair{m_dlg->m_cbBaud, baud},
                                 std::pair{m_dlg->m_cbSlave, slave}, std::pair{m_dlg->m_cbProtocol, protocol}}) {
            const int index = box->findText(QString::fromLatin1(text));
            ASSERT_GE(index, 0) << text;
            box->setCurrentIndex(index);
        }
    }

    std::string Log() const { return m_folder.Read(QStringLiteral("Velmora.log")).toStdString(); }

    // Presses the open button and waits until the dialog has reported the
    // check, which runs on its worker: at most 20 capture stops, the version
    // and the word order, each on a dirty line. A try that lost its answer is
    // followed by the next no sooner than the link's pace after it began, so
    // each try takes the longer of the two; and each gets the tests' room for
    // a loaded machine (its time-out), so the bound grows with the tries.
    void Open()
    {
        m_dlg->m_btnOpen->click();
        const int exchangeMs = Sys().m_ModbusRTU.LongestExchangeMs(m_options.baud, 11, 8, 8);
        const int boundMs = 22 * (std::max(kLostAnswerRetryMs, exchangeMs) + kReplyTimeoutMs);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_dlg->IsChecking(); }, boundMs)) << "the check did not end";
    }

    ProgramFolder m_folder;
    LanguageScope m_language{m_folder, QStringLiteral("EnglishUS")};
    ScopedPrompts m_prompts;
    std::unique_ptr<CDlgCommSetting> m_dlg;
    std::unique_ptr<QSignalSpy> m_finished;
    int m_timeoutMs = 0;
    QString m_protocol;
};

TEST_F(CommSettingDlgTest, StartsFromTheConfiguredSettings)
{
    EXPECT_EQ(m_dlg->m_cbPort->currentText(), QStringLiteral("COM42"));
    EXPECT_EQ(m_dlg->m_cbBaud->currentText(), QStringLiteral("57600"));
    EXPECT_EQ(m_dlg->m_cbSlave->currentText(), QStringLiteral("1"));
    EXPECT_EQ(m_dlg->m_cbProtocol->currentText(), QStringLiteral("8-N-2"));
    EXPECT_EQ(m_dlg->m_cbSlave->count(), 247);
    EXPECT_FALSE(m_dlg->m_btnOpen->IsFlat());
}

struct FormatRow {
    const char* protocol;
    int simStopBits;
    int parity;    // as the port is opened: 0 none, 1 odd, 2 even
    int stopBits;  // 0 one, 2 two
};

class CommSettingFormats : public CommSettingDlgTest, public ::testing::WithParamInterface<FormatRow> {
protected:
    CommSettingFormats() { m_options.stopBits = GetParam().simStopBits; }
};

TEST_P(CommSettingFormats, GoodSettingsConnectAndReportTheDrivesWordOrder)
{
    Sim().SetRegister(0x0C1A, 1);
    // A pty drops the parity bit, and the C library refuses a change of the
    // terminal that only sets parity; start the pty from other settings.
    ASSERT_TRUE(Sys().m_SeriesPort.Open(kPortNumber, 9600, 8, 0, GetParam().stopBits == 2 ? 0 : 2));
    Choose("COM42", "57600", "1", GetParam().protocol);
    m_prompts.Expect(QStringLiteral("The drive is connected."), prompt::IDOK);
    m_prompts.Expect(QStringLiteral("high word first"), prompt::IDOK);

    Open();

    EXPECT_EQ(m_finished->count(), 1);
    EXPECT_EQ(m_dlg->result(), QDialog::Accepted);
    EXPECT_EQ(Sys().m_bConnected, 1);
    EXPECT_EQ(Sys().m_nWordOrder, 1);
    EXPECT_EQ(Sys().m_strProtocol, QString::fromLatin1(GetParam().protocol));
    EXPECT_EQ(Sys().m_SeriesPort.GetParity(), GetParam().parity);
    EXPECT_EQ(Sys().m_SeriesPort.GetStopBits(), GetParam().stopBits);
    EXPECT_THAT(TakeRequests(), ElementsAre("W3214=2", "R0100", "R0C1A"));
    EXPECT_THAT(Log(), HasSubstr("Connected to the drive with the communication settings."));
}

INSTANTIATE_TEST_SUITE_P(Formats, CommSettingFormats,
                         ::testing::Values(FormatRow{"8-N-2", 2, 0, 2}, FormatRow{"8-E-1", 1, 2, 0}),
                         [](const auto& info) { return std::string(info.param.protocol[2] == 'N' ? "N2" : "E1"); });

TEST_F(CommSettingDlgTest, SilentDriveKeepsTheDialogAndTheNewSettings)
{
    Sys().m_ModbusRTU.SetResponseTimeoutMs(5);  // 21 unanswered requests follow
    Choose("COM42", "57600", "7", "8-N-2");
    m_prompts.Expect(QStringLiteral("The drive did not answer."), prompt::IDOK);

    Open();

    EXPECT_EQ(m_finished->count(), 0);
    EXPECT_EQ(Sys().m_bConnected, 0);
    EXPECT_EQ(Sys().m_nModAddr, 7);
    EXPECT_EQ(Sys().m_nComNum, kPortNumber);
    EXPECT_THAT(Log(), HasSubstr("the drive did not answer."));
}

// The check runs on a worker with the controls locked; closing the dialog
// meanwhile stops it after the request in progress and then closes, with no
// report of a check that did not finish.
TEST_F(CommSettingDlgTest, ClosingDuringTheCheckStopsItAndCloses)
{
    Sim().InjectFault({drivesim::Fault::NoReply, -1});
    m_dlg->show();
    m_dlg->m_btnOpen->click();
    ASSERT_TRUE(m_dlg->IsChecking());
    EXPECT_FALSE(m_dlg->m_btnOpen->isEnabled());
    EXPECT_FALSE(m_dlg->m_cbPort->isEnabled());

    m_dlg->close();
    EXPECT_EQ(m_finished->count(), 0) << "it waits for the check to stop, without blocking";
    const int boundMs = 2 * Sys().m_ModbusRTU.LongestExchangeMs(m_options.baud, 11, 8, 8) + 2000;
    ASSERT_TRUE(m_finished->wait(boundMs));
    EXPECT_EQ(m_dlg->result(), QDialog::Rejected);
    EXPECT_FALSE(m_dlg->IsChecking());
    EXPECT_LT(TakeRequests().size(), 20u) << "the stop ended the tries";
    EXPECT_TRUE(m_prompts.Shown().isEmpty());
}

// A port that does not open, whatever the reason, is reported with its own
// text, leaves the program disconnected and keeps the dialog open.
class CommSettingOpenFailure : public CommSettingDlgTest {
protected:
    void ExpectReported(const QString& text)
    {
        Sys().m_bConnected = 1;
        m_prompts.Expect(text, prompt::IDOK);
        Open();
        EXPECT_EQ(m_finished->count(), 0) << "the dialog stays for another try";
        EXPECT_EQ(Sys().m_bConnected, 0);
        ASSERT_EQ(m_prompts.Shown().size(), 1);
        EXPECT_EQ(m_prompts.Shown().front().caption, QStringLiteral("Serial port error"));
        EXPECT_EQ(m_prompts.Shown().front().type, prompt::MB_OK | prompt::MB_ICONERROR);
        EXPECT_THAT(Log(), HasSubstr(text.toStdString()));
    }

    // Lists port 42 as a plain file with the given permissions.
    void PortIsAFile(QFile::Permissions permissions)
    {
        ASSERT_TRUE(m_folder.Write(QStringLiteral("port42"), QStringLiteral("x")));
        ASSERT_TRUE(QFile::setPermissions(m_folder.File(QStringLiteral("port42")), permissions));
        serialports::RegisterPort(kPortNumber, m_folder.File(QStringLiteral("port42")));
    }
};

TEST_F(CommSettingOpenFailure, MissingPort)
{
    serialports::UnregisterPort(kPortNumber);  // gone after the list was filled
    ExpectReported(QStringLiteral("COM42 does not exist."));
}

TEST_F(CommSettingOpenFailure, PortHeldByAnotherProgram)
{
    Sys().m_SeriesPort.Close();
    CSeriesPort holder;
    ASSERT_TRUE(holder.Open(kPortNumber, 57600, 8, 0, 2));
    ExpectReported(QStringLiteral("Access to COM42 was denied"));
}

TEST_F(CommSettingOpenFailure, DeviceWithoutPermission)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root, where file permissions do not refuse an open";
    PortIsAFile({});
    ExpectReported(QStringLiteral("Access to COM42 was denied"));
}

TEST_F(CommSettingOpenFailure, DeviceThatIsNoSerialPort)
{
    PortIsAFile(QFile::ReadOwner | QFile::WriteOwner);
    ExpectReported(QStringLiteral("COM42 could not be opened (port error 31)."));
}

}  // namespace
