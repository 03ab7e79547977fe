// The register-bound controls: typed numbers checked in their order, reads and
// writes against the simulated drive with their tries, and a write that fails
// after the last try leaving the drive's value on show.
#include "tests/support/DriveFixture.h"
#include "controls/EditAdjust.h"
#include "controls/EditUsability.h"
#include "shell/core/LangText.h"
#include "tests/support/LanguageScope.h"
#include "platform/drivelink/LinkError.h"
#include "tests/support/ProgramFolder.h"
#include "controls/RegisterComboBox.h"
#include "shell/core/ControlId.h"
#include "tests/support/ScriptedPrompts.h"
#include "controls/UsabilityListCtrl.h"

#include <QFocusEvent>
#include <QSignalSpy>
#include <QTest>
#include <climits>
#include <gmock/gmock.h>
#include <memory>

namespace {

using ::testing::ElementsAre;
using drivesim::Fault;

// Language texts for every test of a suite, so the boxes carry real texts.
struct LanguageForSuite {
    // Builds the folder before the language scope because the scope is constructed from *folder;
    // the GetLangString and LangFormat calls in the tests then resolve against it.
    static void SetUp()
    {
        folder = std::make_unique<ProgramFolder>();
        language = std::make_unique<LanguageScope>(*folder, QStringLiteral("EnglishUS"));
    }
    static void TearDown()
    {
        // Releases the scope before the folder it was built from, the reverse of SetUp.
        language.reset();
        folder.reset();
    }
    // A key that does not resolve comes back as "Not found". The fixtures assert on this in SetUp,
    // so a missing language stops each test with kNoLanguage instead of comparing boxes against
    // unresolved texts.
    static bool Loaded() { return GetLangString(QStringLiteral("IDS_MyListCtrl_1")) != QLatin1String("Not found"); }

    // Static, so one folder and one language serve a whole suite. RegisterTypedValue and
    // RegisterDrive, and so every fixture derived from it, set and clear them in their suite
    // hooks.
    static inline std::unique_ptr<ProgramFolder> folder;
    static inline std::unique_ptr<LanguageScope> language;
};

// Streamed after the failing ASSERT_TRUE in each fixture's SetUp.
constexpr const char* kNoLanguage = "the language files are missing: set VELMORA_PROGRAM_DIR to the built program folder";

// --- the checks of a typed value, in the register-bound order ---------------------------

struct TypedCase {
    // Used as the gtest case name by the instantiation's lambda and by PrintTo.
    const char* name;
    const char* text;
    // The range given to both controls; a value equal to either bound passes, as UpperLimit and
    // ThirtyTwoBitMinimum show.
    int lower, upper;
    const char* fault;       // nullptr: passes; else "range", "empty", "point" or "zero"
    const char* adjustText;  // CEditAdjust's text afterwards
};

// Lets gtest print a failing parameter as its name instead of the raw struct bytes.
void PrintTo(const TypedCase& c, std::ostream* os)
{
    *os << c.name;
}

// The text, caption and type flags that one prompt is expected to carry.
struct ExpectedBox {
    QString text, caption;
    unsigned type;
};

// Maps a fault to the box it must raise. Range, empty and point use the shared IDS_MyListCtrl
// texts with MB_ICONERROR, and range formats the bounds in, so 50..4000 gives IDS_MyListCtrl_1
// with 50 and 4000. Anything else is the "zero" fault, whose text and caption differ per control
// and so are passed in, shown with MB_OK. It is only reached for a non-null fault.
ExpectedBox BoxFor(const char* fault, int lower, int upper, const char* zeroKey, const char* zeroCaption)
{
    const QString f = QString::fromLatin1(fault);
    if (f == QLatin1String("range"))
        return {LangFormat("IDS_MyListCtrl_1", lower, upper), GetLangString(QStringLiteral("IDS_MyListCtrl_2")),
                prompt::MB_ICONERROR};
    if (f == QLatin1String("empty"))
        return {LangFormat("IDS_MyListCtrl_3"), GetLangString(QStringLiteral("IDS_MyListCtrl_4")), prompt::MB_ICONERROR};
    if (f == QLatin1String("point"))
        return {LangFormat("IDS_MyListCtrl_5"), GetLangString(QStringLiteral("IDS_MyListCtrl_6")), prompt::MB_ICONERROR};
    return {GetLangString(QString::fromLatin1(zeroKey)), GetLangString(QString::fromLatin1(zeroCaption)),
            prompt::MB_OK};
}

class RegisterTypedValue : public ::testing::TestWithParam<TypedCase> {
protected:
    static void SetUpTestSuite() { LanguageForSuite::SetUp(); }
    static void TearDownTestSuite() { LanguageForSuite::TearDown(); }
    // An ASSERT failure in SetUp skips the test body, so no control is built without texts.
    void SetUp() override { ASSERT_TRUE(LanguageForSuite::Loaded()) << kNoLanguage; }

    void ExpectOneBox(const ScopedPrompts& prompts, const char* zeroKey, const char* zeroCaption)
    {
        const TypedCase& c = GetParam();
        if (!c.fault) {
            // A passing case must raise no box; on failure the texts that did appear are joined
            // with '|' into the message.
            EXPECT_TRUE(prompts.Shown().isEmpty()) << qPrintable(prompts.Texts().join(QLatin1Char('|')));
            return;
        }
        // ASSERT, so first() below is not reached on an empty list.
        ASSERT_EQ(prompts.Shown().size(), 1);
        const ExpectedBox want = BoxFor(c.fault, c.lower, c.upper, zeroKey, zeroCaption);
        EXPECT_EQ(prompts.Shown().first().text, want.text);
        EXPECT_EQ(prompts.Shown().first().caption, want.caption);
        EXPECT_EQ(prompts.Shown().first().type, want.type);
    }
};

// CEditAdjust validates and then rewrites its own text. A refused decimal is cut to its whole part
// ("12.7" becomes "12"), and every range fault puts the lower bound in ("20" with 50..4000 becomes
// "50", "-11" with -10..10 becomes "-10"). Empty and zero faults leave the text as typed.
TEST_P(RegisterTypedValue, EditAdjustChecksInOrderAndCorrectsItsText)
{
    const TypedCase& c = GetParam();
    CEditAdjust edit;
    edit.Configure(0x090C, 1122, c.lower, c.upper, 4000);
    edit.setText(QString::fromLatin1(c.text));
    ScopedPrompts prompts;
    // Lets the box appear without a scripted Expect, so ExpectOneBox can inspect what was shown
    // afterwards.
    prompts.AllowUnexpected();
    // ValidateText must return true exactly for the cases without a fault.
    EXPECT_EQ(edit.ValidateText(edit.text()), c.fault == nullptr);
    ExpectOneBox(prompts, "IDS_EditAdjust_7", "IDS_EditAdjust_8");
    EXPECT_EQ(edit.text(), QString::fromLatin1(c.adjustText));
}

// Runs the same table against CEditUsability: the same faults are found in the same order, with
// only the zero box taken from its own keys. CheckValue leaves the text as typed in every case, so
// "12.7" stays "12.7". The final 1 is the register width, as the two-width read test below uses 1
// and 2.
TEST_P(RegisterTypedValue, EditUsabilityChecksInOrderAndKeepsItsText)
{
    const TypedCase& c = GetParam();
    CEditUsability edit(QStringLiteral("Row"), 0x0500, c.lower, c.upper, 1);
    edit.setText(QString::fromLatin1(c.text));
    ScopedPrompts prompts;
    prompts.AllowUnexpected();
    EXPECT_EQ(edit.CheckValue(edit.text()), c.fault == nullptr);
    ExpectOneBox(prompts, "IDS_EditUsability_5", "IDS_EditUsability_6");
    EXPECT_EQ(edit.text(), QString::fromLatin1(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterTypedValue,
    ::testing::Values(TypedCase{"Empty", "", 0, 100, "empty", ""},
                      TypedCase{"EmptyBeforeRange", "", 50, 4000, "empty", ""},
                      TypedCase{"DecimalPoint", "12.7", 0, 100, "point", "12"},
                      TypedCase{"DecimalPointBeforeRange", "12.7", 50, 4000, "point", "12"},
                      TypedCase{"DoubleZero", "00", 0, 100, "zero", "00"},
                      TypedCase{"Letters", "abc", 0, 100, "zero", "abc"},
                      TypedCase{"SignedZero", "-0", -10, 10, "zero", "-0"},
                      TypedCase{"LettersBeforeRange", "abc", 50, 4000, "zero", "abc"},
                      TypedCase{"ZeroItself", "0", 0, 100, nullptr, "0"},
                      TypedCase{"ZeroOutOfRange", "0", 50, 4000, "range", "50"},
                      TypedCase{"BelowLower", "20", 50, 4000, "range", "50"},
                      TypedCase{"UpperLimit", "4000", 50, 4000, nullptr, "4000"},
                      TypedCase{"AboveUpper", "4001", 50, 4000, "range", "50"},
                      TypedCase{"LeadingNumber", "5abc", 0, 100, "range", "0"},
                      TypedCase{"LetterOInTheNumber", "1O0", 0, 100, "range", "0"},
                      TypedCase{"BlanksAround", " 5 ", 0, 100, nullptr, " 5 "},
                      TypedCase{"Signed", "-5", -10, 10, nullptr, "-5"},
                      TypedCase{"BelowSignedLower", "-11", -10, 10, "range", "-10"},
                      TypedCase{"ThirtyTwoBitMinimum", "-2147483648", INT_MIN, INT_MAX, nullptr, "-2147483648"},
                      TypedCase{"BeyondThirtyTwoBits", "2147483648", INT_MIN, INT_MAX, "range", "-2147483648"}),
    [](const ::testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

// --- against the simulated drive ------------------------------------------------------

class RegisterDrive : public DriveFixture {
protected:
    // Same language hooks as the typed-value suite, shared by every drive fixture below.
    static void SetUpTestSuite() { LanguageForSuite::SetUp(); }
    static void TearDownTestSuite() { LanguageForSuite::TearDown(); }
    void SetUp() override
    {
        // Checked before DriveFixture::SetUp, so a missing language stops the test before the
        // simulated drive is set up.
        ASSERT_TRUE(LanguageForSuite::Loaded()) << kNoLanguage;
        DriveFixture::SetUp();
    }

    // Expected request log of one request repeated, e.g. Repeat("R0901", 10) for ten identical
    // reads.
    static std::vector<std::string> Repeat(const std::string& request, int times)
    {
        return std::vector<std::string>(static_cast<size_t>(times), request);
    }
    // Appends b to a copy of a; Join(Repeat("W090C=1200", 10), {"R090C"}) is ten writes followed
    // by one read, eleven entries.
    static std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

// Only the control configured with kRigidityControlId emits RigidityChanged; the other reads
// without emitting. Each read is a single request, sent in call order.
TEST_F(RegisterDrive, EditAdjustReadShowsTheValueAndTheRigidityEditAnnouncesIt)
{
    Sim().SetRegister(0x0901, 17);
    Sim().SetRegister(0x090D, 2);
    CEditAdjust rigidity, width;
    rigidity.Configure(0x0901, CEditAdjust::kRigidityControlId, 0, 31, 12);
    width.Configure(0x090D, 1121, 0, 20, 2);
    QSignalSpy rigiditySpy(&rigidity, &CEditAdjust::RigidityChanged);
    QSignalSpy widthSpy(&width, &CEditAdjust::RigidityChanged);

    EXPECT_TRUE(rigidity.ReadRegister());
    EXPECT_TRUE(width.ReadRegister());
    EXPECT_EQ(rigiditySpy.count(), 0);  // posted, not sent
    // Delivers the posted event, after which exactly one signal has arrived.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(rigiditySpy.count(), 1);
    EXPECT_EQ(widthSpy.count(), 0);
    EXPECT_EQ(rigidity.text(), QStringLiteral("17"));
    EXPECT_EQ(width.text(), QStringLiteral("2"));
    EXPECT_THAT(TakeRequests(), ElementsAre("R0901", "R090D"));
}

TEST_F(RegisterDrive, EditAdjustReadGivesUpAfterTenTriesAndKeepsItsText)
{
    // The drive answers the first ten requests on 0x0901 with an exception, 4 here, which the
    // control reports as kSlaveDeviceFailure. After ten failed tries the read returns false.
    Sim().InjectFault({Fault::Exception, 10, 0x0901, 4, 0});
    CEditAdjust edit;
    edit.Configure(0x0901, 1590, 0, 31, 12);
    edit.setText(QStringLiteral("9"));
    EXPECT_FALSE(edit.ReadRegister());
    // A failed read leaves the earlier text in place.
    EXPECT_EQ(edit.text(), QStringLiteral("9"));
    EXPECT_EQ(TakeRequests(), Repeat("R0901", 10));
    EXPECT_EQ(edit.LastErrorCode(), drivelink::kSlaveDeviceFailure);
}

TEST_F(RegisterDrive, EditAdjustWriteRetriesUntilTheDriveAnswers)
{
    Sim().SetRegister(0x090C, 4000);
    // Two unanswered requests, so the third try lands; the write succeeds and the register holds
    // 1200.
    Sim().InjectFault({Fault::NoReply, 2, 0x090C, 0, 0});
    CEditAdjust edit;
    edit.Configure(0x090C, 1122, 50, 4000, 4000);
    edit.setText(QStringLiteral("1200"));
    EXPECT_TRUE(edit.WriteRegister());
    EXPECT_EQ(TakeRequests(), Repeat("W090C=1200", 3));
    EXPECT_EQ(Sim().Register(0x090C), 1200);
    EXPECT_EQ(edit.text(), QStringLiteral("1200"));
}

// Validation runs before any request: 20 is below 50, the range box is answered with IDOK, the
// text becomes the lower bound and nothing reaches the drive.
TEST_F(RegisterDrive, EditAdjustRefusedTextWritesNothing)
{
    CEditAdjust edit;
    edit.Configure(0x090C, 1122, 50, 4000, 4000);
    edit.setText(QStringLiteral("20"));
    ScopedPrompts prompts;
    prompts.Expect(LangFormat("IDS_MyListCtrl_1", 50, 4000), prompt::IDOK);
    EXPECT_FALSE(edit.WriteRegister());
    EXPECT_EQ(edit.text(), QStringLiteral("50"));
    EXPECT_TRUE(TakeRequests().empty());
}

// A write that fails after its last try shows what the drive still holds:
// read back once, else the last value known from the drive, else nothing.
struct FailedWriteCase {
    const char* name;
    Fault fault;
    // How many requests the fault hits; -1 keeps it through the read-back too, as the cases'
    // expected texts show.
    int count;
    // Whether one successful read precedes the write, giving the control a last value known from
    // the drive.
    bool readFirst;
    // The text expected after the failed write.
    const char* shown;
};

void PrintTo(const FailedWriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class EditAdjustFailedWrite : public RegisterDrive, public ::testing::WithParamInterface<FailedWriteCase> {};

TEST_P(EditAdjustFailedWrite, ShowsTheValueTheDriveStillHolds)
{
    const FailedWriteCase& c = GetParam();
    // 4000 is what a first read sees; the 3000 set below is what the read-back sees.
    Sim().SetRegister(0x090C, 4000);
    CEditAdjust edit;
    edit.Configure(0x090C, 1122, 50, 4000, 4000);
    if (c.readFirst) {
        ASSERT_TRUE(edit.ReadRegister());
    }
    Sim().SetRegister(0x090C, 3000);  // changed by someone else since
    // Clears the read from the log so only the write and its read-back are compared.
    TakeRequests();

    ScopedPrompts prompts;  // the owner reports; the control shows no box
    edit.setText(QStringLiteral("1200"));
    // Installed only now, so the optional read above is unaffected.
    Sim().InjectFault({c.fault, c.count, 0x090C, 4, 0});
    EXPECT_FALSE(edit.WriteRegister());

    // Ten write tries, then one read-back, whichever fault applies.
    EXPECT_EQ(TakeRequests(), Join(Repeat("W090C=1200", 10), {"R090C"}));
    EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown));
    // An exception reply gives kSlaveDeviceFailure; no reply gives kTimeout.
    EXPECT_EQ(edit.LastErrorCode(), c.fault == Fault::Exception ? drivelink::kSlaveDeviceFailure : drivelink::kTimeout);
    // None of the tries reached the register.
    EXPECT_EQ(Sim().Register(0x090C), 3000);
}

// With ten exceptions the read-back succeeds and shows 3000. With a dead link the read-back fails
// too, so the text falls back to the 4000 read earlier, or to empty when nothing was ever read.
INSTANTIATE_TEST_SUITE_P(Cases, EditAdjustFailedWrite,
                         ::testing::Values(FailedWriteCase{"DriveRefusesTheValue", Fault::Exception, 10, true, "3000"},
                                           FailedWriteCase{"LinkDeadAfterARead", Fault::NoReply, -1, true, "4000"},
                                           FailedWriteCase{"LinkDeadBeforeAnyRead", Fault::NoReply, -1, false, ""}),
                         [](const ::testing::TestParamInfo<FailedWriteCase>& info) {
                             return std::string(info.param.name);
                         });

// The combo's entry index stands for the register value, in both directions.
TEST_F(RegisterDrive, ComboSelectsTheEntryOfTheValueAndWritesTheSelection)
{
    CRegisterComboBox combo;
    combo.addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    combo.Configure(0x0903, 1307, 0, 3, 0);

    Sim().SetRegister(0x0903, 2);
    EXPECT_TRUE(combo.ReadRegister());
    // Value 2 selects the third entry.
    EXPECT_EQ(combo.currentIndex(), 2);
    Sim().SetRegister(0x0903, 7);
    EXPECT_TRUE(combo.ReadRegister());
    EXPECT_EQ(combo.currentIndex(), -1);  // beyond the last entry: no selection, shown as unknown
    // The placeholder names the unknown value, here 7.
    EXPECT_EQ(combo.placeholderText(), LangFormat("IDS_RegisterComboBox_1", 7));
    TakeRequests();

    EXPECT_TRUE(combo.WriteRegister());  // the unknown value goes back unchanged
    EXPECT_THAT(TakeRequests(), ElementsAre("W0903=7"));
    CRegisterComboBox unread;
    unread.addItems({QStringLiteral("0"), QStringLiteral("1")});
    unread.Configure(0x0903, 1307, 0, 3, 0);
    unread.setCurrentIndex(-1);
    EXPECT_FALSE(unread.WriteRegister());  // nothing selected and nothing read: no request, never 0xFFFF
    EXPECT_TRUE(TakeRequests().empty());

    combo.setCurrentIndex(3);
    EXPECT_TRUE(combo.WriteRegister());
    EXPECT_THAT(TakeRequests(), ElementsAre("W0903=3"));

    Sim().SetRegister(0x0903, 1);
    combo.setCurrentIndex(0);
    // Exception 3 for all ten writes. The register holds 1, so the read-back moves the selection
    // to index 1, and the error is kIllegalDataValue.
    Sim().InjectFault({Fault::Exception, 10, 0x0903, 3, 0});
    EXPECT_FALSE(combo.WriteRegister());
    EXPECT_EQ(TakeRequests(), Join(Repeat("W0903=0", 10), {"R0903"}));
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(combo.LastErrorCode(), drivelink::kIllegalDataValue);
}

// Reads show raw register contents without a range check: 0xFFFF shows as 65535 for a single
// register despite 0..6000, while the pair, read as one 32-bit value, shows -5 signed.
TEST_F(RegisterDrive, EditUsabilityReadsRawValuesOfBothWidths)
{
    Sys().m_nWordOrder = 1;
    Sim().SetRegister(0x0500, 0xFFFF);
    Sim().SetRegister32(0x0502, static_cast<uint32_t>(-5), 1);
    CEditUsability single(QStringLiteral("Speed"), 0x0500, 0, 6000, 1);
    CEditUsability pair(QStringLiteral("Position"), 0x0502, -100000, 100000, 2);

    EXPECT_TRUE(single.ReadDataFromRegister());
    EXPECT_TRUE(pair.ReadDataFromRegister());
    EXPECT_EQ(single.m_currentValue, QStringLiteral("65535"));
    EXPECT_EQ(single.text(), QStringLiteral("65535"));
    EXPECT_EQ(pair.m_currentValue, QStringLiteral("-5"));
    // The pair is fetched with one D request, not two single reads.
    EXPECT_THAT(TakeRequests(), ElementsAre("R0500", "D0502"));

    // After one exception the single-register read makes no second try and keeps its text.
    Sim().InjectFault({Fault::Exception, 1, 0x0500, 2, 0});
    EXPECT_FALSE(single.ReadDataFromRegister());  // one try only
    EXPECT_EQ(single.text(), QStringLiteral("65535"));
    EXPECT_THAT(TakeRequests(), ElementsAre("R0500"));
}

// A register list with rows on 0x0500.., check boxes, shown like the notch
// filter and test-run dialogs show it.
class RegisterList : public RegisterDrive {
protected:
    // Base SetUp runs first, so language and drive exist before the list is built.
    void SetUp() override
    {
        RegisterDrive::SetUp();
        m_list = std::make_unique<CUsabilityListCtrl>();
        // A real size and show() give the cells geometry, which OpenEditor needs for visualRect
        // and the double-click.
        m_list->resize(500, 200);
        // Column 1 holds the value, 2 the range and 3 the unit; the tests address cells by these
        // indices.
        for (const char* heading : {"Name", "Value", "Range", "Unit"})
            m_list->InsertColumn(m_list->columnCount(), QString::fromLatin1(heading));
        m_list->SetCheckBoxes(true);
        m_list->show();
    }
    void TearDown() override
    {
        // The list and its editors go before the base fixture tears the drive down.
        m_list.reset();
        RegisterDrive::TearDown();
    }

    // Zeroes the registers of three rows and adds the rows with initial texts 100, 200 and 300. A
    // pair takes two addresses, so width 2 places the rows on 0x0500, 0x0502 and 0x0504 and zeroes
    // 0x0500..0x0505.
    void AddRows(int width)
    {
        const int step = width == 1 ? 1 : 2;
        for (uint16_t address = 0x0500; address < 0x0500 + 3 * step; ++address)
            Sim().SetRegister(address, 0);
        m_list->AddRow(QStringLiteral("Speed"), 100, 0x0500, 0, 6000, QStringLiteral("rpm"), width);
        m_list->AddRow(QStringLiteral("Accel"), 200, 0x0500 + step, 0, 6000, QStringLiteral("ms"), width);
        m_list->AddRow(QStringLiteral("Decel"), 300, 0x0500 + 2 * step, 0, 6000, QStringLiteral("ms"), width);
    }

    // Double-clicks the row's value cell; the row's editor must then be visible.
    CEditUsability* OpenEditor(int row)
    {
        const QRect cell = m_list->visualRect(m_list->model()->index(row, 1));
        QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, cell.center());
        CEditUsability* editor = m_list->Editor(row);
        EXPECT_TRUE(editor && !editor->isHidden());
        return editor;
    }

    void PressEnter(CEditUsability* editor, const QString& text)
    {
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The write runs on the editor's worker; its end reaches the list.
        EXPECT_TRUE(QTest::qWaitFor([editor] { return !editor->IsWriting(); }, 10000));
        // Delivers the events posted when the write ended, so the row's text and tick are current
        // before the test checks them.
        QCoreApplication::sendPostedEvents();
    }

    std::unique_ptr<CUsabilityListCtrl> m_list;
};

TEST_F(RegisterList, RowsShowValueRangeAndUnit)
{
    AddRows(1);
    EXPECT_EQ(m_list->GetItemText(1, 0), QStringLiteral("Accel"));
    EXPECT_EQ(m_list->GetItemText(1, 1), QStringLiteral("200"));
    // The range column joins the bounds with a full-width tilde.
    EXPECT_EQ(m_list->GetItemText(1, 2), QStringLiteral("0 ～ 6000"));
    EXPECT_EQ(m_list->GetItemText(1, 3), QStringLiteral("ms"));
    // Editor ids count up from kFirstEditorId by row.
    EXPECT_EQ(GetDlgCtrlID(m_list->Editor(2)), CUsabilityListCtrl::kFirstEditorId + 2);
    // Editors stay hidden until opened.
    EXPECT_TRUE(m_list->Editor(0)->isHidden());
}

class EnterWrite : public RegisterList, public ::testing::WithParamInterface<int> {};

// Enter writes the typed value: one W request for a single register, one M request for a pair.
// Afterwards the row shows the value and is ticked, other rows stay unticked, the editor closes
// and its m_currentValue holds the new value.
TEST_P(EnterWrite, WritesTheValueThenFillsAndTicksTheRow)
{
    const int width = GetParam();
    Sys().m_nWordOrder = 1;
    AddRows(width);
    CEditUsability* editor = OpenEditor(0);
    // The editor opens with the row's text.
    EXPECT_EQ(editor->text(), QStringLiteral("100"));

    ScopedPrompts prompts;
    PressEnter(editor, QStringLiteral("2500"));
    if (width == 1)
        EXPECT_THAT(TakeRequests(), ElementsAre("W0500=2500"));
    else
        EXPECT_THAT(TakeRequests(), ElementsAre("M0500"));
    if (width == 1) {
        EXPECT_EQ(Sim().Register(0x0500), 2500);
    } else {
        EXPECT_EQ(Sim().Register(0x0500), 0);  // word order 1: the high word first
        EXPECT_EQ(Sim().Register(0x0501), 2500);
    }
    EXPECT_EQ(m_list->GetItemText(0, 1), QStringLiteral("2500"));
    EXPECT_TRUE(m_list->GetCheck(0));
    EXPECT_FALSE(m_list->GetCheck(1));
    EXPECT_TRUE(editor->isHidden());
    EXPECT_EQ(editor->m_currentValue, QStringLiteral("2500"));
}

// Names the two widths in the test output.
INSTANTIATE_TEST_SUITE_P(Widths, EnterWrite, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 1 ? "OneRegister" : "RegisterPair");
                         });

// A refused text raises the zero box and puts the row's value back, but leaves the editor open;
// Esc neither closes nor reverts it.
TEST_F(RegisterList, RefusedTextKeepsTheEditorOpenAndEscDoesNothing)
{
    AddRows(1);
    CEditUsability* editor = OpenEditor(1);
    ScopedPrompts prompts;
    // "abc" is the unreadable-number case, answered with IDOK.
    prompts.Expect(GetLangString(QStringLiteral("IDS_EditUsability_5")), prompt::IDOK);
    PressEnter(editor, QStringLiteral("abc"));
    EXPECT_FALSE(editor->isHidden());
    EXPECT_EQ(editor->text(), QStringLiteral("200"));

    editor->setText(QStringLiteral("321"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->isHidden());
    EXPECT_EQ(editor->text(), QStringLiteral("321"));

    // Clicking elsewhere closes it with the value it had.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(editor, &out);
    // Focus out closes the editor with the row's value 200, not the typed 321, leaves the row
    // unticked and sends nothing.
    EXPECT_TRUE(editor->isHidden());
    EXPECT_EQ(editor->text(), QStringLiteral("200"));
    EXPECT_EQ(m_list->GetItemText(1, 1), QStringLiteral("200"));
    EXPECT_FALSE(m_list->GetCheck(1));
    EXPECT_TRUE(TakeRequests().empty());
}

// With editing off, a double-click on the value cell leaves the editor hidden.
TEST_F(RegisterList, EditingOffOpensNoEditor)
{
    AddRows(1);
    m_list->EnableEditing(false);
    const QRect cell = m_list->visualRect(m_list->model()->index(0, 1));
    QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(m_list->Editor(0)->isHidden());
}

// After five failed tries the row shows what the drive still holds, says so,
// and is not ticked.
struct FailedEnterCase {
    const char* name;
    Fault fault;
    // -1 keeps the fault through the read-back as well.
    int count;
    // The text the row and the editor end with.
    const char* shown;
    // The code expected in the message, formatted as an int.
    unsigned long error;
};

void PrintTo(const FailedEnterCase& c, std::ostream* os)
{
    *os << c.name;
}

class FailedEnter : public RegisterList, public ::testing::WithParamInterface<FailedEnterCase> {};

TEST_P(FailedEnter, ShowsTheDriveValueSaysSoAndTicksNothing)
{
    const FailedEnterCase& c = GetParam();
    AddRows(1);
    Sim().SetRegister(0x0500, 120);  // the row still shows its initial 100
    CEditUsability* editor = OpenEditor(0);
    // Drops the requests made so far so the log holds only the Enter's.
    TakeRequests();

    ScopedPrompts prompts;
    // The message names the row, the typed text, the error code and the value now shown.
    prompts.Expect(LangFormat("IDS_EditUsability_7", "Speed", "2500", static_cast<int>(c.error), c.shown), prompt::IDOK);
    Sim().InjectFault({c.fault, c.count, 0x0500, 4, 0});
    PressEnter(editor, QStringLiteral("2500"));

    // kEnterTries writes, then one read-back.
    EXPECT_EQ(TakeRequests(), Join(Repeat("W0500=2500", CEditUsability::kEnterTries), {"R0500"}));
    ASSERT_EQ(prompts.Shown().size(), 1);
    EXPECT_EQ(prompts.Shown().first().caption, GetLangString(QStringLiteral("IDS_EditUsability_8")));
    // When the drive refuses, the read-back succeeds and 120 replaces the stale 100; with a dead
    // link the read-back fails and the row keeps 100.
    EXPECT_EQ(m_list->GetItemText(0, 1), QString::fromLatin1(c.shown));
    EXPECT_EQ(editor->m_currentValue, QString::fromLatin1(c.shown));
    EXPECT_FALSE(m_list->GetCheck(0));
    EXPECT_TRUE(editor->isHidden());
    // None of the tries reached the register.
    EXPECT_EQ(Sim().Register(0x0500), 120);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedEnter,
    ::testing::Values(FailedEnterCase{"DriveRefusesTheValue", Fault::Exception, CEditUsability::kEnterTries, "120",
                                      drivelink::kSlaveDeviceFailure},
                      FailedEnterCase{"LinkDead", Fault::NoReply, -1, "100", drivelink::kTimeout}),
    [](const ::testing::TestParamInfo<FailedEnterCase>& info) { return std::string(info.param.name); });

// ReadAll goes row by row and stops at the first failed read. Row 1 fails, row 2 is never
// requested, and only row 0 takes its drive value. The fault covered one request, so the second
// call reads all three.
TEST_F(RegisterList, ReadAllStopsAtTheFirstFailure)
{
    AddRows(1);
    Sim().SetRegister(0x0500, 11);
    Sim().SetRegister(0x0501, 22);
    Sim().SetRegister(0x0502, 33);
    Sim().InjectFault({Fault::Exception, 1, 0x0501, 4, 0});

    EXPECT_FALSE(m_list->ReadAll());
    EXPECT_THAT(TakeRequests(), ElementsAre("R0500", "R0501"));
    EXPECT_EQ(m_list->GetItemText(0, 1), QStringLiteral("11"));
    EXPECT_EQ(m_list->GetItemText(1, 1), QStringLiteral("200"));
    EXPECT_EQ(m_list->GetItemText(2, 1), QStringLiteral("300"));

    EXPECT_TRUE(m_list->ReadAll());
    EXPECT_EQ(m_list->GetItemText(2, 1), QStringLiteral("33"));
}

// WriteAll sends each row's shown text in row order and stops after the failing second row. With
// the fault spent, the next call writes all three.
TEST_F(RegisterList, WriteAllStopsAtTheFirstFailure)
{
    AddRows(1);
    Sim().InjectFault({Fault::Exception, 1, 0x0501, 4, 0});
    EXPECT_FALSE(m_list->WriteAll());
    EXPECT_THAT(TakeRequests(), ElementsAre("W0500=100", "W0501=200"));

    EXPECT_TRUE(m_list->WriteAll());
    EXPECT_THAT(TakeRequests(), ElementsAre("W0500=100", "W0501=200", "W0502=300"));
}

}  // namespace
