// The editor's drive commands against the simulated drive loaded with the
// shipped parameter set, on a copy of the shipped English database: ticked
// parameters read through the read dialog in both word orders, edited values
// written through the write dialog and found in the drive's registers, and
// the checks in front of every write (login for protected groups, the model
// rules), and the commands no table write sends.
#include "params/DlgParamDownload.h"
#include "params/DlgParamUpload.h"
#include "tests/support/DriveFixture.h"
#include "tests/support/LanguageScope.h"
#include "controls/ListInPlaceEdit.h"
#include "controls/MyListCtrl.h"
#include "params/ParamReadJob.h"
#include "params/ParaView.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "shell/core/VelmoraApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QSignalSpy>
#include <QTreeWidget>
#include <gmock/gmock.h>
#include <algorithm>
#include <memory>
#include <set>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

QStringList Codes(const QList<CParamRecord>& records)
{
    QStringList codes;
    for (const CParamRecord& r : records)
        codes << r.m_strNum;
    return codes;
}

// The registers that start, stop or switch something in the drive: the
// command group H0D, and those the program itself writes as commands.
bool IsCommandAddress(unsigned address)
{
    static const std::set<unsigned> kOthers = {0x0229, 0x1300, 0x1305, 0x2F00, 0x2F01, 0x2F08, 0x2F0B, 0x2F0C,
                                               0x2F0D, 0x2F17, 0x2F1C, 0x2F36, 0x3100, 0x3214, 0x7001, 0x7002};
    return (address >> 8) == 0x0D || kOthers.count(address) > 0;
}

// The registers a logged request writes: "W0503=9" one, "M0504..." two; none for a read.
std::vector<unsigned> WrittenAddresses(const std::string& request)
{
    if (request.size() < 5 || (request[0] != 'W' && request[0] != 'M'))
        return {};
    const unsigned first = unsigned(std::stoul(request.substr(1, 4), nullptr, 16));
    return request[0] == 'M' ? std::vector<unsigned>{first, first + 1} : std::vector<unsigned>{first};
}

// Ends the modal read or write dialog once its worker has processed every
// record, as the user's click on its button then does, and keeps the lines
// it listed. A dialog still busy after budgetMs is stopped and the test fails.
template <class Dialog>
class CloseWhenDone {
public:
    explicit CloseWhenDone(int budgetMs)
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this, budgetMs] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            m_seen = true;
            if (dialog->m_bDone) {
                m_lines = dialog->MessageLines();
                dialog->OnStop();
            } else if (m_clock.elapsed() > budgetMs && !dialog->m_bStop) {
                ADD_FAILURE() << "the dialog did not finish within " << budgetMs << " ms";
                dialog->m_bStop = 1;  // the worker's end then closes it
            }
        });
        m_timer.start(10);
    }
    bool Seen() const { return m_seen; }
    QStringList Lines() const { return m_lines; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_seen = false;
    QStringList m_lines;
};

class EditorDrive : public DriveFixture {
protected:
    void SetUp() override
    {
        DriveFixture::SetUp();
        ASSERT_TRUE(m_folder.IsValid());
        std::string error;
        ASSERT_TRUE(Sim().LoadParameterTable(m_folder.File(QStringLiteral("data/parameters.tsv")).toStdString(), &error))
            << error;
        CSysParam& sys = Sys();
        sys.m_strDataDir = m_folder.File(QStringLiteral("data/"));
        sys.m_strDSN = QStringLiteral("Servo_E.mdb");
        ASSERT_EQ(sys.OpenDatabase(), 1);
        ASSERT_EQ(sys.LoadParameters() + sys.LoadGroups() + sys.LoadCustoms(), 3);
        sys.m_bConnected = 1;
        SetWordOrder(0);

        CParaViewDialogs dialogs = CParaViewDialogs::Defaults();
        dialogs.login = [this] {
            ++m_logins;
            Sys().m_bLoggedIn = m_loginWorks;
        };
        dialogs.confirmWrite = [this](const QList<CParamRecord>& records) {
            m_confirmed << Codes(records);
            return m_confirm;
        };
        m_view = std::make_unique<CParaView>(nullptr, dialogs);
        m_view->resize(1000, 700);
        m_view->show();
    }

    void TearDown() override
    {
        m_view.reset();
        Sys().m_Recordset.Close();
        Sys().m_Database.Close();
        Sys().m_bLoggedIn = 0;
        DriveFixture::TearDown();
    }

    void SetWordOrder(int order)
    {
        Sim().SetRegister(0x0C1A, uint16_t(order));
        Sys().m_nWordOrder = order;
    }
    static uint16_t Address(const char* code)
    {
        CParamRecord r;
        theApp.m_SysParam.FindParameterByCode(QString::fromLatin1(code), r);
        return uint16_t(r.m_nAddress);
    }
    uint32_t Register32(const char* code)
    {
        const uint16_t a = Address(code);
        const uint32_t first = Sim().Register(a).value_or(0), second = Sim().Register(a + 1).value_or(0);
        return Sys().m_nWordOrder == 0 ? (second << 16 | first) : (first << 16 | second);
    }
    // A group's item; "" names the root, whose page shows every parameter.
    QTreeWidgetItem* Item(const char* group)
    {
        if (!*group)
            return m_view->m_hRootItem;
        for (int i = 0; i < m_view->m_hRootItem->childCount(); ++i)
            if (m_view->m_hRootItem->child(i)->data(0, CParaView::kGroupRole).toString() == QLatin1String(group))
                return m_view->m_hRootItem->child(i);
        return m_view->m_hRootItem;
    }
    void Show(const char* group) { m_view->m_treeGroups->setCurrentItem(Item(group)); }
    int Row(const char* code) { return int(m_view->RowCodes().indexOf(QString::fromLatin1(code))); }
    template <class Codes>
    void Tick(const Codes& codes)
    {
        for (const char* code : codes) {
            ASSERT_GE(Row(code), 0) << code;
            m_view->m_listParams->setCurrentCell(Row(code), 0);
            QTest::keyClick(m_view->m_listParams, Qt::Key_Space);
        }
    }
    QString Cell(const char* code) { return m_view->m_listParams->GetItemText(Row(code), 3); }
    void Edit(const char* code, const char* value)
    {
        CMyListCtrl& list = *m_view->m_listParams;
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(Row(code), 3)).center());
        ASSERT_TRUE(list.m_editInPlace && list.m_editInPlace->isVisible()) << code;
        list.m_editInPlace->setText(QString::fromLatin1(value));
        QTest::keyClick(list.m_editInPlace, Qt::Key_Return);
        QCoreApplication::sendPostedEvents();
    }
    // Sets the editor's value of a row, as an edit in place leaves it.
    void SetListValue(const char* code, int value)
    {
        for (CParamRecord& r : m_view->m_listParams->m_arrListParams)
            if (r.m_strNum == QLatin1String(code))
                r.m_nCurValue = value;
    }
    static int Value(const QList<CParamRecord>& records, const char* code)
    {
        for (const CParamRecord& r : records)
            if (r.m_strNum == QLatin1String(code))
                return r.m_nCurValue;
        return -424242;
    }
    // The longest a transfer of n records may take: every try of every record timing out.
    int Budget(int records) const
    {
        return records * CParamReadJob::kTries * theApp.m_SysParam.m_ModbusRTU.GetResponseTimeoutMs() + 5000;
    }

    ProgramFolder m_folder;
    LanguageScope m_language{m_folder, QStringLiteral("EnglishUS")};
    ScopedPrompts m_noOtherBox;  // a box no test expects fails it instead of waiting for a click
    std::unique_ptr<CParaView> m_view;
    int m_logins = 0;
    int m_loginWorks = 0;
    bool m_confirm = true;
    QList<QStringList> m_confirmed;
};

// --- reading ----------------------------------------------------------------------------------

class EditorRead : public EditorDrive, public ::testing::WithParamInterface<int> {};

TEST_P(EditorRead, TickedParametersOfTwoPagesComeBackThroughTheReadDialog)
{
    SetWordOrder(GetParam());
    Sim().SetRegister(Address("H0503"), 0xFFFF);                       // signed 16 bits: -1
    Sim().SetRegister(Address("H0506"), 0xFFFF);                       // unsigned: 65535
    Sim().SetRegister32(Address("H0504"), 1000000, GetParam());        // beyond one register
    Sim().SetRegister32(Address("H0536"), uint32_t(-123456), GetParam());
    Sim().RemoveRegister(Address("H0603"));                            // refuses every try
    Show("H05");
    Tick(std::vector<const char*>{"H0503", "H0504", "H0506", "H0536"});
    Show("H06");
    Tick(std::vector<const char*>{"H0603"});
    Show("");  // the root page shows every ticked row
    TakeRequests();

    CloseWhenDone<CDlgParamDownload> closer(Budget(5));
    m_view->RunCommand(CParaView::ID_READ_PARAMS);

    ASSERT_TRUE(closer.Seen());
    for (const auto& [code, value] : {std::pair{"H0503", -1}, {"H0506", 65535}, {"H0504", 1000000}, {"H0536", -123456}}) {
        EXPECT_EQ(Cell(code), QString::number(value)) << code;
        EXPECT_EQ(Value(Sys().m_arrParams, code), value) << code;
        EXPECT_EQ(Value(Sys().m_arrSelParams, code), value) << code;
    }
    EXPECT_EQ(Cell("H0603"), QStringLiteral("200"));  // its default: the failed read changes nothing
    ASSERT_EQ(closer.Lines().size(), 1);
    EXPECT_THAT(closer.Lines().first().toStdString(), HasSubstr("H0603"));
    EXPECT_THAT(closer.Lines().first().toStdString(), HasSubstr("could not be read"));
    const std::vector<std::string> requests = TakeRequests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "R0603"), CParamReadJob::kTries);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "D0504"), 1);
}

INSTANTIATE_TEST_SUITE_P(WordOrders, EditorRead, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "HighWordFirst" : "LowWordFirst"; });

// --- writing ---------------------------------------------------------------------------------------

TEST_F(EditorDrive, EditedValuesReachTheRegistersAndReadBackUnchanged)
{
    SetWordOrder(1);
    Show("H05");
    Edit("H0503", "-120");
    Edit("H0504", "1000001");
    EXPECT_THAT(m_view->TickedCodes(), ElementsAre("H0503", "H0504"));  // an accepted edit ticks its row
    {
        CloseWhenDone<CDlgParamUpload> closer(Budget(2));
        m_view->RunCommand(CParaView::ID_WRITE_PARAMS);
        ASSERT_TRUE(closer.Seen());
        EXPECT_THAT(closer.Lines(), IsEmpty());
    }
    EXPECT_THAT(m_confirmed, ElementsAre(QStringList{"H0503", "H0504"}));
    EXPECT_EQ(Sim().Register(Address("H0503")), uint16_t(-120));
    EXPECT_EQ(Register32("H0504"), 1000001u);

    // The drive's values come back as written.
    for (CParamRecord& r : Sys().m_arrParams)
        r.m_nCurValue = 0;
    CloseWhenDone<CDlgParamDownload> closer(Budget(2));
    m_view->RunCommand(CParaView::ID_READ_PARAMS);
    EXPECT_EQ(Value(Sys().m_arrParams, "H0503"), -120);
    EXPECT_EQ(Value(Sys().m_arrParams, "H0504"), 1000001);
}

// --- the checks before a write -------------------------------------------------------------------

struct GuardCase {
    const char* name;
    int command;
    std::vector<const char*> ticked;  // on the page of all parameters (command 2010)
    int loggedIn;
    int loginWorks;
    int motorModel;       // register 0x0000; -1: the drive refuses to read it
    int logins;           // login dialogs expected
    const char* message;  // the refusal expected; nullptr: the confirmation opens
    std::vector<const char*> confirmed;  // the list confirmed (2010), or the groups left out (2005, 2006)
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const GuardCase& c, std::ostream* os)
{
    *os << c.name;
}

class WriteGuards : public EditorDrive, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(WriteGuards, ProtectedGroupsNeedTheLoginAndTheModelRulesHold)
{
    const GuardCase& c = GetParam();
    Sys().m_bLoggedIn = c.loggedIn;
    m_loginWorks = c.loginWorks;
    m_confirm = false;  // nothing is written here
    if (c.motorModel < 0)
        Sim().RemoveRegister(0x0000);
    else
        Sim().SetRegister(0x0000, uint16_t(c.motorModel));
    Show("");
    Tick(c.ticked);

    ScopedPrompts prompts;
    if (c.message)
        prompts.Expect(QString::fromLatin1(c.message), prompt::IDOK);
    m_view->RunCommand(c.command);

    EXPECT_EQ(m_logins, c.logins);
    if (c.message) {
        EXPECT_THAT(m_confirmed, IsEmpty());
        return;
    }
    ASSERT_EQ(m_confirmed.size(), 1);
    QStringList expected;
    if (c.command == CParaView::ID_WRITE_PARAMS) {
        for (const char* code : c.confirmed)
            expected << QString::fromLatin1(code);
    } else {
        QStringList without;
        for (const char* group : c.confirmed)
            without << QString::fromLatin1(group);
        // Whole groups, the commands left out.
        for (const CParamRecord& r : Sys().m_arrParams)
            if (!without.contains(r.m_strGroupNo) && !IsCommandAddress(unsigned(r.m_nAddress)))
                expected << r.m_strNum;
    }
    EXPECT_EQ(m_confirmed.first(), expected);
}

constexpr const char* kBothModels = "The parameters to write hold both the drive model (H0102) and the motor model";
// The refusal names both models and the way out.
constexpr const char* kModelForbids =
    "The drive reports motor model 100; the parameter table holds motor model 14000 (H0000). A drive with a motor "
    "model other than 14000 (user-defined motor) or 65535 takes its motor parameters from the model and refuses "
    "changes to those after H0008. To change them, write H0000 = 14000 on its own first";

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteGuards,
    ::testing::Values(
        GuardCase{"DriveGroupLoginCancelled", 2010, {"H0101", "H0503"}, 0, 0, 14000, 1, nullptr, {"H0503"}},
        GuardCase{"DriveGroupLoggedInNow", 2010, {"H0101", "H0503"}, 0, 1, 14000, 1, nullptr, {"H0101", "H0503"}},
        GuardCase{"DriveGroupLoggedInBefore", 2010, {"H0101"}, 1, 0, 14000, 0, nullptr, {"H0101"}},
        GuardCase{"MotorModelAloneIsNotProtected", 2010, {"H0000"}, 0, 0, 14000, 0, nullptr, {"H0000"}},
        GuardCase{"BothModelsRefused", 2010, {"H0000", "H0102"}, 1, 0, 14000, 0, kBothModels, {}},
        GuardCase{"BothModelsDroppedWithoutLogin", 2010, {"H0000", "H0102", "H0503"}, 0, 0, 14000, 1, nullptr,
                  {"H0503"}},
        GuardCase{"MotorBeyondModelRefused", 2010, {"H0010"}, 1, 0, 100, 0, kModelForbids, {}},
        GuardCase{"MotorBeyondModelFreeModel", 2010, {"H0010"}, 1, 0, 14000, 0, nullptr, {"H0010"}},
        GuardCase{"MotorBeyondModelUnsetModel", 2010, {"H0010"}, 1, 0, 0xFFFF, 0, nullptr, {"H0010"}},
        GuardCase{"MotorBeyondModelDriveSilent", 2010, {"H0010"}, 1, 0, -1, 0, nullptr, {"H0010"}},
        GuardCase{"NonMotorNeedsNoLogin", 2005, {}, 0, 0, 100, 0, nullptr, {"H00", "H01"}},
        GuardCase{"NonDriveLoginCancelled", 2006, {}, 0, 0, 100, 1, nullptr, {"H00", "H01"}},
        GuardCase{"NonDriveLoggedInNow", 2006, {}, 0, 1, 14000, 1, nullptr, {"H01"}},
        GuardCase{"NonDriveModelRefused", 2006, {}, 1, 0, 100, 0, kModelForbids, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The simulated drive is one drive: its motor model is the one the shipped
// table holds for H0000, so its motor group can be written as a whole.
TEST_F(EditorDrive, TheSimulatedDrivesOwnMotorGroupIsWrittenWithoutARefusal)
{
    CParamRecord model;
    ASSERT_TRUE(Sys().FindParameterByCode(QStringLiteral("H0000"), model));
    EXPECT_EQ(Sim().Register(0x0000), uint16_t(model.m_nCurValue));

    m_loginWorks = 1;
    m_confirm = false;
    Show("H00");
    m_view->RunCommand(CParaView::ID_SELECT_PAGE);
    m_view->RunCommand(CParaView::ID_WRITE_PARAMS);  // an unexpected refusal fails the test
    ASSERT_EQ(m_confirmed.size(), 1);
    EXPECT_EQ(m_confirmed.first(), m_view->RowCodes());
}

TEST_F(EditorDrive, ALoginHoldsForTheNextWrites)
{
    m_loginWorks = 1;
    m_confirm = false;
    Sim().SetRegister(0x0000, 14000);  // a motor model that lets the motor parameters go
    Show("");
    Tick(std::vector<const char*>{"H0101"});
    m_view->RunCommand(CParaView::ID_WRITE_PARAMS);
    m_view->RunCommand(CParaView::ID_WRITE_PARAMS);
    m_view->RunCommand(CParaView::IDC_WRITE_NONDRIVE);
    EXPECT_EQ(m_logins, 1);
    ASSERT_EQ(m_confirmed.size(), 3);
    EXPECT_THAT(m_confirmed[1], ElementsAre("H0101"));
    EXPECT_THAT(m_confirmed[2], Contains(QStringLiteral("H0010")));  // the motor parameters go too
}

// --- commands ---------------------------------------------------------------------------------

// "Read other groups" reads every row outside H00 and H01 and ticks only
// those that are no command; the stop engaged after the read (F4) stays
// engaged through "Write other groups": a value read earlier is no command,
// and no command register goes on the wire.
TEST_F(EditorDrive, ReadingAndWritingTheOtherGroupsNeverWritesACommand)
{
    SetWordOrder(1);
    Sim().SetRegister(0x0D05, 0);
    Sim().SetRegister(0x0D0B, 7);
    int others = 0;
    for (const CParamRecord& r : Sys().m_arrParams)
        others += r.m_strGroupNo != QLatin1String("H00") && r.m_strGroupNo != QLatin1String("H01");
    {
        CloseWhenDone<CDlgParamDownload> closer(Budget(others));
        m_view->RunCommand(CParaView::IDC_READ_NONMOTOR);
        ASSERT_TRUE(closer.Seen());
    }
    EXPECT_EQ(Value(m_view->m_listParams->m_arrListParams, "H0D11"), 7) << "commands are read too";
    Show("");
    const QStringList ticked = m_view->TickedCodes();
    EXPECT_THAT(ticked, Contains(QStringLiteral("H0503")));
    for (const QString& code : ticked)
        EXPECT_FALSE(IsCommandAddress(Address(qPrintable(code)))) << qPrintable(code) << " is ticked";

    Sim().SetRegister(0x0D05, 1);  // F4
    TakeRequests();
    {
        CloseWhenDone<CDlgParamUpload> closer(Budget(others));
        m_view->RunCommand(CParaView::IDC_WRITE_NONMOTOR);
        ASSERT_TRUE(closer.Seen());
        EXPECT_THAT(closer.Lines(), IsEmpty());
    }
    ASSERT_EQ(m_confirmed.size(), 1);
    EXPECT_THAT(m_confirmed.first(), Contains(QStringLiteral("H0503")));
    int writes = 0;
    for (const std::string& request : TakeRequests()) {
        for (unsigned address : WrittenAddresses(request)) {
            ++writes;
            EXPECT_FALSE(IsCommandAddress(address)) << request;
        }
    }
    EXPECT_GT(writes, 300);
    EXPECT_EQ(Sim().Register(0x0D05), 1) << "the stop stays engaged";
}

// Ticked command rows among others are left out, and the box names them;
// the other rows are written.
TEST_F(EditorDrive, TickedCommandsAmongOtherRowsAreLeftOutAndNamed)
{
    Sim().SetRegister(0x0D05, 1);
    Show("H0D");
    m_view->RunCommand(CParaView::ID_SELECT_PAGE);
    Show("H05");
    Edit("H0503", "-120");
    Show("");
    TakeRequests();
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("These rows are commands"), prompt::IDOK);
    {
        CloseWhenDone<CDlgParamUpload> closer(Budget(1));
        m_view->RunCommand(CParaView::ID_WRITE_PARAMS);
        ASSERT_TRUE(closer.Seen());
    }
    ASSERT_EQ(prompts.Shown().size(), 1);
    EXPECT_THAT(prompts.Shown()[0].text.toStdString(), HasSubstr("H0D00, H0D01, H0D02, H0D03, H0D04, H0D05"));
    EXPECT_THAT(prompts.Shown()[0].text.toStdString(), HasSubstr("H0D11, H0D12"));
    EXPECT_THAT(m_confirmed, ElementsAre(QStringList{"H0503"}));
    EXPECT_THAT(TakeRequests(), ElementsAre("W0503=" + std::to_string(uint16_t(-120))));
    EXPECT_EQ(Sim().Register(0x0D05), 1);
}

// A command ticked alone is written only after the question, No by
// default, that says what goes to the drive.
TEST_F(EditorDrive, ACommandAloneIsWrittenOnlyWhenTheUserSaysYes)
{
    const struct {
        const char* code;
        int value;
        const char* question;
        int answer;
        std::vector<std::string> sent;
    } rows[] = {
        {"H0D11", 65,
         "H0D11 (JOG command word) is a command: the drive acts on it at once.\nWrite H0D11 = 65-Servo off to the drive now?",
         prompt::IDNO, {}},
        {"H0D11", 65,
         "H0D11 (JOG command word) is a command: the drive acts on it at once.\nWrite H0D11 = 65-Servo off to the drive now?",
         prompt::IDYES, {"W0D0B=65"}},
        {"H2F23", 1,
         "H2F23 (Positioning run command) is a command: the drive acts on it at once.\nWrite H2F23 = 1-Forward to the drive now?",
         prompt::IDNO, {}},
        {"H0D05", 1,
         "H0D05 (Emergency stop) is a command: the drive acts on it at once.\nWrite H0D05 = 1-Emergency stop to the drive now?",
         prompt::IDYES, {"W0D05=1"}},
    };
    Sim().SetRegister(0x0D05, 0);
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.code) + (row.answer == prompt::IDYES ? " yes" : " no"));
        Show("");
        m_view->RunCommand(CParaView::ID_DESELECT_PAGE);
        SetListValue(row.code, row.value);
        Tick(std::vector<const char*>{row.code});
        TakeRequests();
        m_confirmed.clear();
        ScopedPrompts prompts;
        prompts.Expect(QString::fromUtf8(row.question), row.answer);
        {
            CloseWhenDone<CDlgParamUpload> closer(Budget(1));
            m_view->RunCommand(CParaView::ID_WRITE_PARAMS);
            EXPECT_EQ(closer.Seen(), row.answer == prompt::IDYES);
        }
        ASSERT_EQ(prompts.Shown().size(), 1);
        EXPECT_EQ(prompts.Shown()[0].text, QString::fromUtf8(row.question));
        EXPECT_EQ(prompts.Shown()[0].type & prompt::MB_DEFBUTTON2, unsigned(prompt::MB_DEFBUTTON2)) << "No by default";
        EXPECT_THAT(m_confirmed, IsEmpty()) << "the question replaces the list";
        EXPECT_EQ(TakeRequests(), row.sent);
    }
}

// H0D05 = 0 is the stop's release: the editor writes nothing and asks the
// stop's own release for it, which reads the drive first and asks.
TEST_F(EditorDrive, TheStopsReleaseIsNeverWrittenByTheEditor)
{
    Sim().SetRegister(0x0D05, 1);
    QSignalSpy release(m_view.get(), &CParaView::EmergencyStopReleaseRequested);
    Show("H0D");
    SetListValue("H0D05", 0);
    Tick(std::vector<const char*>{"H0D05"});
    TakeRequests();
    m_view->RunCommand(CParaView::ID_WRITE_PARAMS);  // no box: the release asks its own question
    EXPECT_EQ(release.count(), 1);
    EXPECT_THAT(m_confirmed, IsEmpty());
    EXPECT_THAT(TakeRequests(), IsEmpty());
    EXPECT_EQ(Sim().Register(0x0D05), 1);
}

}  // namespace
