// Defining function codes in the parameter database: the checks of a new or
// changed code, the statements that store it and its options, the reload
// afterwards, and the dialog that forwards to them. Each test works on a copy
// of the shipped English database and reads the file back through a second
// connection.
#include "shell/db/ADODataBase.h"
#include "shell/db/ADORecordset.h"
#include "params/DlgParamNewFunction.h"
#include "params/FunctionCodeEdit.h"
#include "shell/core/LangText.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "shell/core/VelmoraApp.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <functional>
#include <memory>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

using Check = CFunctionCodeEdit::Check;

// Looks a message key up in the language strings that SetUp loads, so tests can expect a box's
// text without knowing its wording.
QString Text(const char* key)
{
    return GetLangString(QString::fromLatin1(key));
}

// Each test opens a copy of the shipped database through the application's own parameter object,
// which every test shares through theApp. It then checks the results through a second connection
// of its own and through what the application reloads into memory.
class FunctionCodeEditTest : public ::testing::Test {
protected:
    // The order matters: the language scope and the data folder must be set before
    // OpenAndLoadDatabase. The second connection opens the path that the load settled on, so both
    // connections see the same file.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.IsValid());
        // Held in a unique_ptr so that TearDown can end the language scope at a chosen point,
        // after the database is closed.
        m_language = std::make_unique<LanguageScope>(m_folder, QStringLiteral("EnglishUS"));
        CSysParam& sys = Sys();
        sys.m_strDataDir = m_folder.File(QStringLiteral("data/"));
        sys.m_strDSN = QStringLiteral("Servo_E.mdb");
        // A result of 1 means the file opened and the parameters, groups and custom entries were
        // loaded into Sys().
        ASSERT_EQ(sys.OpenAndLoadDatabase(), 1);
        // The provider part is only a placeholder; the data source is the file that Sys() opened.
        // A failure prints the connection's own error text.
        ASSERT_TRUE(m_file.Open(QStringLiteral("Provider=x;Data Source=") + sys.DatabasePath()))
            << qPrintable(m_file.GetLastErrorString());
        // Records each group that a save asks the editor to redraw, so tests can count refreshes
        // and see which groups they named.
        m_edit.m_pfnRefreshEditor = [this](const QString& group) { m_refreshed << group; };
    }

    // Closes the test's connection first, then the application's recordset and database. It
    // empties the loaded arrays because theApp outlives every test, and the next SetUp must start
    // from a fresh load.
    void TearDown() override
    {
        m_file.Close();
        CSysParam& sys = Sys();
        sys.m_Recordset.Close();
        sys.m_Database.Close();
        sys.m_strDSN.clear();
        sys.m_arrParams.clear();
        sys.m_arrGroups.clear();
        sys.m_arrCustoms.clear();
        m_language.reset();
    }

    // The one parameter object of the application; m_edit works on this same object.
    static CSysParam& Sys() { return theApp.m_SysParam; }

    // The rows of a query on the database file, "a|b;c|d".
    QString Rows(const QString& sql, const QList<QVariant>& values = {})
    {
        // Reads through m_file, never through Sys(), so a result shows what reached the file and
        // not what is cached in memory.
        CADORecordset rs(&m_file);
        // A failed query returns its error text instead of rows, so a broken statement shows up as
        // a mismatch with the message in it.
        if (!rs.Open(sql, values))
            return QStringLiteral("error: ") + rs.GetLastErrorString();
        QStringList rows;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs.GetFieldCount(); ++i) {
                QString cell;
                // Every column is read as text, whatever its type, so numbers come out as decimal
                // strings such as "3162".
                rs.GetFieldValue(rs.GetFieldName(i), cell);
                cells << cell;
            }
            rows << cells.join(QLatin1Char('|'));
        }
        // A query with no rows yields an empty string; tests compare Options(...) with QString()
        // to mean that no option rows exist.
        return rows.join(QLatin1Char(';'));
    }
    QString Options(const QString& code)
    {
        // The values are bound and not spliced into the SQL, and rows are sorted by value so the
        // expected strings have a fixed order.
        return Rows(QStringLiteral("select VALUE, DESCRIPTION from SELECTS where NUM = ? order by VALUE"), {code});
    }
    CParamRecord Loaded(const QString& code)
    {
        CParamRecord record;
        // This is EXPECT and not ASSERT because gtest's ASSERT cannot be used in a function that
        // returns a value. A missing code is reported and a default record is returned.
        EXPECT_TRUE(Sys().FindParameterByCode(code, record)) << qPrintable(code);
        return record;
    }
    // The application's log in the program folder; tests look in it for the exact statements that
    // were run.
    std::string Log() const { return m_folder.Read(QStringLiteral("Velmora.log")).toStdString(); }

    // A new code of the communication group that passes every check.
    static CFunctionCodeFields NewCode()
    {
        // As the last rows of ChecksRefuseInTheirOrder show, these values pass when added in mode
        // 1. Sign and width keep the defaults of CFunctionCodeFields, which the stored row shows
        // as 0 and 16.
        CFunctionCodeFields f;
        f.m_strCode = QStringLiteral("H0C90");
        f.m_strName = QStringLiteral("Test parameter");
        f.m_strCurValue = QStringLiteral("1");
        f.m_strDefault = QStringLiteral("1");
        f.m_strMin = QStringLiteral("0");
        f.m_strMax = QStringLiteral("10");
        f.m_strUnit = QStringLiteral("ms");
        f.m_strGroupName = QStringLiteral("Communication");
        return f;
    }

    ProgramFolder m_folder;
    std::unique_ptr<LanguageScope> m_language;
    ScopedPrompts m_prompts;
    // The file lives under m_folder, so the folder must stay alive as long as this connection.
    CADODataBase m_file;  // a second connection: what is really in the file
    // Built when the fixture is constructed, before SetUp loads the database, so it may only keep
    // a reference to the object and must not read it yet.
    CFunctionCodeEdit m_edit{theApp.m_SysParam};
    QStringList m_refreshed;
};

// The rule shown here: after H come two hex digits that form the high byte, then two decimal
// digits that form the low byte. For example, "0C26" gives 0x0C and 26 = 0x1A, so 0x0C1A; "fa99"
// gives 0xFA and 99 = 0x63. Case is ignored.
TEST(FunctionCodeRule, AddressesAndCodesFollowHggii)
{
    EXPECT_EQ(CFunctionCodeEdit::CodeToAddress(QStringLiteral("0C26")), 0x0C1A);
    EXPECT_EQ(CFunctionCodeEdit::CodeToAddress(QStringLiteral("fa99")), 0xFA63);
    // Going back, the low byte is written in decimal: 0x1B = 27, so H0C27. Uppercase H and hex
    // digits are always produced.
    EXPECT_EQ(CFunctionCodeEdit::AddressToCode(0x0C1B), QStringLiteral("H0C27"));
    EXPECT_EQ(CFunctionCodeEdit::AddressToCode(0x0A00), QStringLiteral("H0A00"));
    const struct {
        const char* code;
        bool valid;
    } rows[] = {{"H0C26", true}, {"h0a12", true},  {"HFF99", true},   {"H0G12", false}, {"H0C2A", false},
                {"X0C26", false}, {"H0C2", false}, {"H0C260", false}, {"H 012", false}};
    // Each row is one of these cases: a non-hex group, a non-decimal index, a wrong first letter,
    // four or six characters, or an inner blank; all of them are refused.
    for (const auto& row : rows)
        EXPECT_EQ(CFunctionCodeEdit::IsHggiiCode(QString::fromLatin1(row.code)), row.valid) << row.code;
}

TEST(FunctionCodeRule, OptionEntriesSplitAtTheFirstSeparator)
{
    // Only the first "]->" ends the value, so the text may itself contain "]->". An entry without
    // brackets, or an empty one, does not split and leaves both outputs empty.
    const struct {
        const char* entry;
        bool split;
        const char* value;
        const char* text;
    } rows[] = {
        {"[-3]->Reverse", true, "-3", "Reverse"},
        {"[12]->Mode ]->B", true, "12", "Mode ]->B"},
        {"[7]->", true, "7", ""},
        {"", false, "", ""},
        {"Options of this parameter", false, "", ""},
    };
    for (const auto& row : rows) {
        QString value, text;
        EXPECT_EQ(CFunctionCodeEdit::SplitOptionEntry(QString::fromUtf8(row.entry), &value, &text), row.split)
            << row.entry;
        EXPECT_EQ(value, QString::fromUtf8(row.value)) << row.entry;
        EXPECT_EQ(text, QString::fromUtf8(row.text)) << row.entry;
    }
    // OptionEntry builds the same "[value]->text" form that SplitOptionEntry reads, so the two
    // round-trip.
    CParamOption option;
    option.m_nValue = -3;
    option.m_strText = QStringLiteral("Reverse");
    EXPECT_EQ(CFunctionCodeEdit::OptionEntry(option), QStringLiteral("[-3]->Reverse"));
}

// Each row starts from a fresh NewCode and changes only what the row names, so the check it
// expects is the first one that fails. Mode 1 adds a code and mode 0 modifies one.
TEST_F(FunctionCodeEditTest, ChecksRefuseInTheirOrder)
{
    const struct {
        const char* name;
        int addMode;
        std::function<void(CFunctionCodeFields&)> change;
        Check expected;
    } rows[] = {
        {"empty unit", 1, [](auto& f) { f.m_strUnit.clear(); }, Check::kEmptyField},
        {"four characters", 1, [](auto& f) { f.m_strCode = "H0C9"; }, Check::kCodeLength},
        {"group not hexadecimal", 1, [](auto& f) { f.m_strCode = "H0G12"; }, Check::kCodeNotHggii},
        {"index not decimal", 1, [](auto& f) { f.m_strCode = "H0C2A"; }, Check::kCodeNotHggii},
        {"no H", 1, [](auto& f) { f.m_strCode = "X0C90"; }, Check::kCodeNotHggii},
        {"name taken", 1, [](auto& f) { f.m_strName = "Modbus response delay"; }, Check::kNameExists},
        {"code taken in other case", 1, [](auto& f) { f.m_strCode = "h0c26"; }, Check::kCodeExists},
        {"modify: name of another code", 0,
         [](auto& f) {
             // H0C25 exists, and in modify mode it is given the name of another stored code.
             f.m_strCode = "H0C25";
             f.m_strName = "Modbus communication timeout";
         },
         Check::kNameOfOtherCode},
        {"minimum of letters", 1, [](auto& f) { f.m_strMin = "abc"; }, Check::kNotAWholeNumber},
        {"maximum with letters after", 1, [](auto& f) { f.m_strMax = "12abc"; }, Check::kNotAWholeNumber},
        {"current with a letter O", 1, [](auto& f) { f.m_strCurValue = "1O"; }, Check::kNotAWholeNumber},
        {"default with a decimal point", 1, [](auto& f) { f.m_strDefault = "1.5"; }, Check::kNotAWholeNumber},
        {"current above maximum", 1, [](auto& f) { f.m_strCurValue = "11"; }, Check::kNumbersOutOfOrder},
        {"twelve characters", 1, [](auto& f) { f.m_strMin = "000000000000"; }, Check::kNumbersOutOfOrder},
        {"16 bits above 65535", 1, [](auto& f) { f.m_strMax = "65536"; }, Check::kAbove16Bits},
        {"32 bits, next register used", 0,
         [](auto& f) {
             // Widening the existing H0C26 to 32 bits would take the register at 0x0C1B, and the
             // expected check shows that register is already in use.
             f.m_strCode = "H0C26";
             f.m_strName = "Modbus 32-bit word order";
             f.m_nWidth = 32;
         },
         Check::kNextRegisterUsed},
        {"32 bits, previous register 32-bit", 1,
         [](auto& f) {
             // The expected check shows that the code just before H0537 is stored as 32-bit, so
             // this one may not take the register it covers.
             f.m_strCode = "H0537";
             f.m_nWidth = 32;
         },
         Check::kPreviousIs32Bit},
        {"unsigned with minus", 1, [](auto& f) { f.m_strMin = "-1"; }, Check::kNegativeNotAllowed},
        {"40000 signed in 16 bits", 1,
         [](auto& f) {
             // If 40000 is read the same way as the 65535 in the draft test, a signed 16-bit
             // maximum becomes 40000 - 65536 = -25536, below the minimum 0.
             f.m_nSign = 1;
             f.m_strMax = "40000";
         },
         Check::kOutOfOrderIn16Bits},
        {"no group name", 1, [](auto& f) { f.m_strGroupName.clear(); }, Check::kGroupNameEmpty},
        {"eleven characters", 1, [](auto& f) { f.m_strMin = "00000000000"; }, Check::kCheckOk},
        {"modify keeps its own name", 0, [](auto& f) {
             f.m_strCode = "H0C25";
             f.m_strName = "Modbus response delay";
         },
         Check::kCheckOk},
    };
    // The rows are exact cases. Eleven zeros pass but twelve are refused as out of order, and "1O"
    // or "1.5" count as not being whole numbers.
    for (const auto& row : rows) {
        CFunctionCodeFields fields = NewCode();
        row.change(fields);
        // A null draft means the check only judges the fields and builds no record.
        EXPECT_EQ(m_edit.CheckFields(row.addMode, fields, nullptr), row.expected) << row.name;
    }
}

// When the check passes, the draft holds the form in which the code is stored: the code in
// uppercase, the group as its first three characters, and the address from CodeToAddress.
TEST_F(FunctionCodeEditTest, DraftCarriesTheStoredForm)
{
    CFunctionCodeFields fields = NewCode();
    fields.m_strCode = QStringLiteral("h0c90");
    fields.m_strCurValue = QStringLiteral(" 7 ");  // blanks around the number are no part of it
    fields.m_strMax = QStringLiteral("65535");
    CParamRecord draft;
    ASSERT_EQ(m_edit.CheckFields(1, fields, &draft), Check::kCheckOk);
    EXPECT_EQ(draft.m_strNum, QStringLiteral("H0C90"));
    EXPECT_EQ(draft.m_strGroupNo, QStringLiteral("H0C"));
    // H0C90 gives 0x0C and 90 = 0x5A, which is the 3162 seen in the stored rows below.
    EXPECT_EQ(draft.m_nAddress, 0x0C5A);
    EXPECT_EQ(draft.m_nCurValue, 7);
    EXPECT_EQ(draft.m_nMax, 65535);

    // Signed 16-bit: 65535 reads as -1 and falls below the current value.
    fields.m_nSign = 1;
    // The same draft object is reused. With the sign flipped the check fails, so the earlier
    // values must not be read as fresh ones.
    EXPECT_EQ(m_edit.CheckFields(1, fields, &draft), Check::kOutOfOrderIn16Bits);
}

// The first two arguments of Save are the mode and the fields, then the template code whose
// options are copied. The fourth lands in the Input column: 1 here, and it stays 1 after the
// modify below.
TEST_F(FunctionCodeEditTest, AddCopiesTheTemplateOptionsThenModifyChangesOnlyItsColumns)
{
    // Prompts must be scripted in the order they will appear. Each Expect gives part of the box's
    // text and the button that answers it.
    m_prompts.Expect(QStringLiteral("H0C90 was added"), prompt::IDOK);
    EXPECT_EQ(m_edit.Save(1, NewCode(), QStringLiteral("H0C26"), 1), CFunctionCodeEdit::kSaved);

    // The columns in order are: code, group, name, address, current, default, max, min, unit,
    // sign, width, Input.
    EXPECT_EQ(Rows(QStringLiteral("select * from Parameter where NUM = 'H0C90'")),
              QStringLiteral("H0C90|H0C|Test parameter|3162|1|1|10|0|ms|0|16|1"));
    // The new code gets copies of H0C26's options, and the template keeps its own rows.
    EXPECT_EQ(Options(QStringLiteral("H0C90")), QStringLiteral("0|0-High word first;1|1-Low word first"));
    EXPECT_EQ(Options(QStringLiteral("H0C26")), QStringLiteral("0|0-High word first;1|1-Low word first"));
    EXPECT_EQ(Loaded(QStringLiteral("H0C90")).m_arrOptions.size(), 2);
    // A successful save redraws the group exactly once.
    EXPECT_THAT(m_refreshed, ElementsAre("H0C"));
    // The logged text keeps the statement's own tabs and spacing, so the substring must match it
    // character for character.
    EXPECT_THAT(Log(), HasSubstr("insert into Parameter values( \t\t\t'H0C90', 'H0C','Test parameter',3162, 1, 1,10,0,"
                                 "'ms',0, 16, 1)"));
    EXPECT_THAT(Log(), HasSubstr("ExcuteSqlCommand success:insert into SELECTS([NUM],[VALUE],[DESCRIPTION]) "
                                 "values('H0C90',1,'1-Low word first')"));

    // Only the fields of this form are changed in modify mode. The apostrophes in the name and the
    // unit must reach the file as typed.
    CFunctionCodeFields changed = NewCode();
    changed.m_strName = QStringLiteral("Operator's delay");
    changed.m_strUnit = QStringLiteral("0.1'ms");
    changed.m_strMin = QStringLiteral("-5");
    changed.m_strMax = QStringLiteral("100000");
    changed.m_nSign = 1;
    changed.m_nWidth = 32;
    m_prompts.Expect(QStringLiteral("H0C90 was changed"), prompt::IDOK);
    // There is no template and the Input argument is 0, yet Input stays 1 in the row below: modify
    // does not write that column.
    EXPECT_EQ(m_edit.Save(0, changed, QString(), 0), CFunctionCodeEdit::kSaved);

    EXPECT_EQ(Rows(QStringLiteral("select * from Parameter where NUM = 'H0C90'")),
              QStringLiteral("H0C90|H0C|Operator's delay|3162|1|1|100000|-5|0.1'ms|1|32|1"));
    const CParamRecord reloaded = Loaded(QStringLiteral("H0C90"));
    EXPECT_EQ(reloaded.m_strName, QStringLiteral("Operator's delay"));
    EXPECT_EQ(reloaded.m_nWidth, 32);
    EXPECT_THAT(Log(), HasSubstr("Name='Operator''s delay'"));
    // A save reloads the parameters, so the in-memory list holds as many entries as the file has
    // rows.
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from Parameter")), QString::number(Sys().m_arrParams.size()));
}

// The group name contains quotes and statement text; it must be stored as one literal value, and
// no statement of its own may run.
TEST_F(FunctionCodeEditTest, NewGroupIsCreatedWithItsNameAsTyped)
{
    const QString hostile = QStringLiteral("Tests'); delete from GROUPS; --");
    CFunctionCodeFields fields = NewCode();
    fields.m_strCode = QStringLiteral("h5a01");
    fields.m_strGroupName = hostile;
    const QString groups = Rows(QStringLiteral("select count(*) from GROUPS"));
    m_prompts.Expect(QStringLiteral("H5A01 was added"), prompt::IDOK);
    // Group H5A does not exist yet. Save creates it from m_strGroupName before storing the code,
    // and adds no template options.
    EXPECT_EQ(m_edit.Save(1, fields, QString(), 0), CFunctionCodeEdit::kSaved);

    EXPECT_EQ(Rows(QStringLiteral("select GroupName from GROUPS where GroupNO = 'H5A'")), hostile);
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from GROUPS")), QString::number(groups.toInt() + 1));
    // 0x5A01 = 90 * 256 + 1 = 23041, and without a template Input is the 0 that was passed in.
    EXPECT_EQ(Rows(QStringLiteral("select GroupNO, Address, Input from Parameter where NUM = 'H5A01'")),
              QStringLiteral("H5A|23041|0"));
    // The reload must also pick up the new group, with its name unchanged.
    const bool reloaded = std::any_of(Sys().m_arrGroups.begin(), Sys().m_arrGroups.end(), [&](const CGroupRecord& g) {
        return g.m_strGroupNo == QLatin1String("H5A") && g.m_strGroupName == hostile;
    });
    EXPECT_TRUE(reloaded);
    EXPECT_THAT(Log(), HasSubstr("New group created: H5A"));
}

// With GROUPS renamed, the group of the code cannot be looked up, so Save stops before the insert,
// although group H0C really exists.
TEST_F(FunctionCodeEditTest, CodeWithoutACheckedGroupIsNotInserted)
{
    ASSERT_TRUE(m_file.Execute(QStringLiteral("alter table GROUPS rename to GROUPS_AWAY")));
    m_prompts.Expect(QStringLiteral("H0C90 could not be added"), prompt::IDOK);
    EXPECT_EQ(m_edit.Save(1, NewCode(), QStringLiteral("H0C26"), 1), CFunctionCodeEdit::kFailed);

    EXPECT_EQ(Rows(QStringLiteral("select count(*) from Parameter where NUM = 'H0C90'")), QStringLiteral("0"));
    EXPECT_EQ(Options(QStringLiteral("H0C90")), QString());
    // A failed save asks for no redraw.
    EXPECT_TRUE(m_refreshed.isEmpty());
}

// A trigger makes every insert into Parameter fail, so only the insert step fails and the group
// check before it passes.
TEST_F(FunctionCodeEditTest, FailedInsertCopiesNoOptions)
{
    ASSERT_TRUE(m_file.Execute(QStringLiteral(
        "create trigger refuse before insert on Parameter begin select raise(abort, 'refused'); end")));
    m_prompts.Expect(QStringLiteral("H0C90 could not be added"), prompt::IDOK);
    EXPECT_EQ(m_edit.Save(1, NewCode(), QStringLiteral("H0C26"), 1), CFunctionCodeEdit::kFailed);

    EXPECT_EQ(Options(QStringLiteral("H0C90")), QString());
    CParamRecord missing;
    EXPECT_FALSE(Sys().FindParameterByCode(QStringLiteral("H0C90"), missing));
    // Exactly one box appears, which shows that the option copy does not run after a failed
    // insert.
    ASSERT_EQ(m_prompts.Texts().size(), 1);  // no failed option statements behind it
    EXPECT_TRUE(m_prompts.Texts()[0].contains(QStringLiteral("could not be added")));
}

// Save returns kRefused, and the failed check comes back through its fifth argument; the message
// shown is the one that belongs to that check.
TEST_F(FunctionCodeEditTest, NonHggiiCodeIsRefusedWithItsMessage)
{
    CFunctionCodeFields fields = NewCode();
    fields.m_strCode = QStringLiteral("H0G12");
    m_prompts.Expect(Text("IDS_DlgParamNewFunction_49"), prompt::IDOK);
    Check check = Check::kCheckOk;
    EXPECT_EQ(m_edit.Save(1, fields, QString(), 0, &check), CFunctionCodeEdit::kRefused);
    EXPECT_EQ(check, Check::kCodeNotHggii);
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from Parameter where Address = 0 or NUM = 'H0G12'")),
              QStringLiteral("1"));  // only H0000
}

// Typed text is stored as the number it is or not at all: a minimum of "abc"
// is no 0, and nothing is added.
TEST_F(FunctionCodeEditTest, ANumberFieldThatIsNoWholeNumberIsRefusedWithItsMessage)
{
    // Only the minimum is spoiled; every other field passes, so this check alone stops the save.
    CFunctionCodeFields fields = NewCode();
    fields.m_strMin = QStringLiteral("abc");
    m_prompts.Expect(Text("IDS_DlgParamNewFunction_50"), prompt::IDOK);
    Check check = Check::kCheckOk;
    EXPECT_EQ(m_edit.Save(1, fields, QString(), 0, &check), CFunctionCodeEdit::kRefused);
    EXPECT_EQ(check, Check::kNotAWholeNumber);
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from Parameter where NUM = 'H0C90'")), QStringLiteral("0"));
    EXPECT_TRUE(m_refreshed.isEmpty());
}

// AddOption and DeleteOption each take the loaded record and update it in place after the write,
// so one record is reused through the whole test.
TEST_F(FunctionCodeEditTest, OptionsAreAddedRetextedAndDeletedInTheFile)
{
    CParamRecord record = Loaded(QStringLiteral("H0C26"));

    // Value 5 lies above the maximum 1: the maximum is widened first.
    m_prompts.Expect(QStringLiteral("maximum is 1. Raise it to 5"), prompt::IDYES);
    m_prompts.Expect(Text("IDS_DlgParamNewFunction_42"), prompt::IDOK);
    // The outcome reports whether a reload happened and whether the maximum was widened, and to
    // what.
    CFunctionCodeEdit::OptionOutcome out = m_edit.AddOption(record, QStringLiteral("5"), QStringLiteral("5-Five"));
    EXPECT_TRUE(out.bReloaded);
    EXPECT_TRUE(out.bMaxWidened);
    EXPECT_EQ(out.nNewMax, 5);
    EXPECT_EQ(Rows(QStringLiteral("select Max from Parameter where NUM = 'H0C26'")), QStringLiteral("5"));
    // The reload changes the caller's record too, so it sees the new maximum and the third option.
    EXPECT_EQ(record.m_nMax, 5);
    EXPECT_EQ(record.m_arrOptions.size(), 3);

    // Value 1 already exists with another text. The yes answer turns the add into a change of that
    // row's text.
    m_prompts.Expect(QStringLiteral("1: this value has another text"), prompt::IDYES);
    m_prompts.Expect(Text("IDS_DlgParamNewFunction_40"), prompt::IDOK);
    EXPECT_TRUE(m_edit.AddOption(record, QStringLiteral("1"), QStringLiteral("1-Low word's first")).bReloaded);

    m_prompts.Expect(Text("IDS_DlgParamNewFunction_46"), prompt::IDOK);
    // The value is read as a number, so "05" finds the option with value 5.
    EXPECT_TRUE(m_edit.DeleteOption(record, QStringLiteral("05")).bReloaded);

    EXPECT_EQ(Options(QStringLiteral("H0C26")), QStringLiteral("0|0-High word first;1|1-Low word's first"));
    EXPECT_EQ(Loaded(QStringLiteral("H0C26")).m_arrOptions.size(), 2);
    EXPECT_EQ(record.m_arrOptions[1].m_strText, QStringLiteral("1-Low word's first"));
    // Each of the three successful changes asks for one redraw of H0C.
    EXPECT_THAT(m_refreshed, ElementsAre("H0C", "H0C", "H0C"));
    EXPECT_THAT(Log(), HasSubstr("update SELECTS set [DESCRIPTION]='1-Low word''s first' where [NUM]='H0C26' and "
                                 "[VALUE]=1"));
    // Options of other codes are untouched.
    EXPECT_EQ(Options(QStringLiteral("H0C28")), QStringLiteral("0|0-Legacy format;1|1-Standard format"));
}

// Each row is refused, either by a check or by a no to the question. The file and the refresh list
// are then compared with their state before the loop.
TEST_F(FunctionCodeEditTest, OptionRefusalsChangeNothing)
{
    CParamRecord record = Loaded(QStringLiteral("H0C26"));
    // Snapshots of every option row and of H0C26's parameter row; a refusal must change neither of
    // them.
    const QString before = Rows(QStringLiteral("select * from SELECTS order by NUM, VALUE"));
    const QString parameter = Rows(QStringLiteral("select * from Parameter where NUM = 'H0C26'"));
    const struct {
        const char* value;
        const char* text;
        const char* key;      // the box's text key, or
        const char* literal;  // a part of its text
        int answer;
    } rows[] = {
        {"", "2-Two", "IDS_DlgParamNewFunction_30", nullptr, prompt::IDOK},
        {"Option value", "2-Two", "IDS_DlgParamNewFunction_33", nullptr, prompt::IDOK},
        {"7", "0-High word first", nullptr, "0-High word first", prompt::IDOK},  // text in use, even for a new value
        {"-1", "Minus", nullptr, "below the parameter's minimum of 0", prompt::IDOK},
        {"32266", "Too high", "IDS_DlgParamNewFunction_36", nullptr, prompt::IDOK},
        {"032265", "Too long", "IDS_DlgParamNewFunction_36", nullptr, prompt::IDOK},
        {"5 or 1=1", "Hostile", "IDS_DlgParamNewFunction_51", nullptr, prompt::IDOK},
        {"abc", "Letters", "IDS_DlgParamNewFunction_51", nullptr, prompt::IDOK},  // never option 0
        {"12abc", "Trailing letters", "IDS_DlgParamNewFunction_51", nullptr, prompt::IDOK},
        {"9", "Nine", nullptr, "Raise it to 9", prompt::IDNO},
        {"1", "Other text", nullptr, "1: this value has another text", prompt::IDNO},
    };
    // Each refusal must show exactly one box, which the size check after the loop proves.
    for (const auto& row : rows) {
        // Rows give either a message key or a fixed piece of the text, depending on whether the
        // box's wording is one language string or is built with values.
        m_prompts.Expect(row.key ? Text(row.key) : QString::fromUtf8(row.literal), row.answer);
        EXPECT_FALSE(m_edit.AddOption(record, QString::fromUtf8(row.value), QString::fromUtf8(row.text)).bReloaded)
            << row.value;
    }
    // One box per row: no refusal shows a second box.
    ASSERT_EQ(m_prompts.Texts().size(), qsizetype(std::size(rows)));
    // The third row, a text that is already used, carries its own caption key.
    EXPECT_EQ(m_prompts.Shown()[2].caption, Text("IDS_DlgParamNewFunction_34"));
    EXPECT_EQ(Rows(QStringLiteral("select * from SELECTS order by NUM, VALUE")), before);
    EXPECT_EQ(Rows(QStringLiteral("select * from Parameter where NUM = 'H0C26'")), parameter);
    EXPECT_TRUE(m_refreshed.isEmpty());
}

// 32265 is the highest value AddOption takes; 32266, and 032265 with its six characters, are
// refused in OptionRefusalsChangeNothing.
TEST_F(FunctionCodeEditTest, OptionValueLimitIs32265)
{
    CParamRecord record = Loaded(QStringLiteral("H0C26"));
    m_prompts.Expect(QStringLiteral("Raise it to 32265"), prompt::IDYES);
    m_prompts.Expect(Text("IDS_DlgParamNewFunction_42"), prompt::IDOK);
    // The value lies above the maximum 1, so the maximum is raised to match it before the row is
    // added.
    EXPECT_TRUE(m_edit.AddOption(record, QStringLiteral("32265"), QStringLiteral("Top")).bReloaded);
    EXPECT_EQ(Options(QStringLiteral("H0C26")), QStringLiteral("0|0-High word first;1|1-Low word first;32265|Top"));
    EXPECT_EQ(Loaded(QStringLiteral("H0C26")).m_nMax, 32265);
}

// A value that no option has is refused. The last remaining option may not be deleted: when only
// one is left, DeleteOption refuses with its own message.
TEST_F(FunctionCodeEditTest, DeletingOptionsNeedsTwoAndAKnownValue)
{
    CParamRecord record = Loaded(QStringLiteral("H0C26"));
    // The box names the value that was typed.
    m_prompts.Expect(QStringLiteral("7: no option has this value"), prompt::IDOK);
    EXPECT_FALSE(m_edit.DeleteOption(record, QStringLiteral("7")).bReloaded);

    m_prompts.Expect(Text("IDS_DlgParamNewFunction_46"), prompt::IDOK);
    EXPECT_TRUE(m_edit.DeleteOption(record, QStringLiteral("0")).bReloaded);
    m_prompts.Expect(Text("IDS_DlgParamNewFunction_44"), prompt::IDOK);
    // Only option 1 is left after deleting 0, so this delete is refused.
    EXPECT_FALSE(m_edit.DeleteOption(record, QStringLiteral("1")).bReloaded);
    EXPECT_EQ(Options(QStringLiteral("H0C26")), QStringLiteral("1|1-Low word first"));
}

// The text is stored as one literal. Deleting then needs a typed value that is a whole number,
// which limits the match to a single row.
TEST_F(FunctionCodeEditTest, HostileOptionInputTouchesOnlyTheMeantRow)
{
    CParamRecord record = Loaded(QStringLiteral("H0C26"));
    const QString total = Rows(QStringLiteral("select count(*) from SELECTS"));
    const QString hostile = QStringLiteral("x'); delete from SELECTS; --");
    m_prompts.Expect(QStringLiteral("Raise it to 5"), prompt::IDYES);
    m_prompts.Expect(Text("IDS_DlgParamNewFunction_42"), prompt::IDOK);
    // Adding value 5 needs the maximum raised first, as in the earlier test.
    ASSERT_TRUE(m_edit.AddOption(record, QStringLiteral("5"), hostile).bReloaded);
    EXPECT_EQ(Options(QStringLiteral("H0C26")),
              QStringLiteral("0|0-High word first;1|1-Low word first;5|") + hostile);
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from SELECTS")), QString::number(total.toInt() + 1));

    // A typed text that is no number finds no option; the number itself finds only its row.
    m_prompts.Expect(Text("IDS_DlgParamNewFunction_51"), prompt::IDOK);
    // Text that is no whole number is refused before any statement runs, so it can neither match
    // every row nor turn into 0.
    EXPECT_FALSE(m_edit.DeleteOption(record, QStringLiteral("5 or 1=1")).bReloaded);
    m_prompts.Expect(Text("IDS_DlgParamNewFunction_51"), prompt::IDOK);
    EXPECT_FALSE(m_edit.DeleteOption(record, QStringLiteral("abc")).bReloaded) << "never option 0";
    m_prompts.Expect(Text("IDS_DlgParamNewFunction_46"), prompt::IDOK);
    EXPECT_TRUE(m_edit.DeleteOption(record, QStringLiteral("5")).bReloaded);
    EXPECT_EQ(Options(QStringLiteral("H0C26")), QStringLiteral("0|0-High word first;1|1-Low word first"));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from SELECTS")), total);
    // The log shows the value written as a number.
    EXPECT_THAT(Log(), HasSubstr("delete from SELECTS where [NUM] = 'H0C26' and [Value]=5"));
}

// Deleting a code also removes its option rows and its CUSTOMS entry. The ASSERTs confirm that
// H0900 has both before the delete.
TEST_F(FunctionCodeEditTest, DeletingACodeTakesItsOptionsAndCustomEntry)
{
    ASSERT_EQ(Rows(QStringLiteral("select count(*) from CUSTOMS where NUM = 'H0900'")), QStringLiteral("1"));
    ASSERT_NE(Options(QStringLiteral("H0900")), QString());
    const QString parameters = Rows(QStringLiteral("select count(*) from Parameter"));

    // A code that smuggles a condition deletes nothing.
    EXPECT_EQ(m_edit.DeleteFunctionCode(QStringLiteral("H0900' or '1'='1")), 1);
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from Parameter")), parameters);

    EXPECT_EQ(m_edit.DeleteFunctionCode(QStringLiteral("H0900")), 1);
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from Parameter where NUM = 'H0900'")), QStringLiteral("0"));
    EXPECT_EQ(Options(QStringLiteral("H0900")), QString());
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from CUSTOMS where NUM = 'H0900'")), QStringLiteral("0"));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from Parameter")), QString::number(parameters.toInt() - 1));
    // The options of other codes remain.
    EXPECT_NE(Options(QStringLiteral("H0C28")), QString());
}

// --- the dialog ---------------------------------------------------------------

TEST_F(FunctionCodeEditTest, DialogAddsACodeFromATemplate)
{
    // The constructor takes the mode (1 adds a code) and the record to edit; in add mode the
    // record is empty.
    CDlgParamNewFunction dlg(1, CParamRecord());
    QStringList refreshed;
    // The dialog has its own refresh hook, separate from m_edit's.
    dlg.SetEditorRefresh([&](const QString& group) { refreshed << group; });
    // The title is a language string followed by the name of the open database file.
    EXPECT_EQ(dlg.windowTitle(), Text("IDS_DlgParamNewFunction_23") + QStringLiteral("Servo_E.mdb"));
    EXPECT_EQ(dlg.m_editCode->text(), QStringLiteral("H"));
    // The option area and the group name appear only in the cases shown further down: modify mode
    // with a selectable code, and a code whose group is new.
    EXPECT_FALSE(dlg.m_gbOptions->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.m_editGroupName->isVisibleTo(&dlg));
    EXPECT_TRUE(dlg.m_rbWidth16->isChecked());
    EXPECT_TRUE(dlg.m_rbSigned->isChecked());

    // The template list is filled only when it drops down, with one entry per loaded parameter
    // under a placeholder text.
    dlg.OnDropDownTemplate();
    EXPECT_EQ(dlg.m_cbTemplate->count(), Sys().m_arrParams.size());
    EXPECT_EQ(dlg.m_cbTemplate->currentText(), Text("IDS_DlgParamNewFunction_22"));
    const int index = dlg.m_cbTemplate->findText(QStringLiteral("H0C26"));
    ASSERT_GE(index, 0);
    // The entries are sorted by code: the one before H0C26 compares lower.
    EXPECT_LT(dlg.m_cbTemplate->itemText(index - 1), QStringLiteral("H0C26"));
    // Choosing a template copies its fields into the edits, its unsigned sign included.
    dlg.OnSelChangeTemplate(index);
    EXPECT_EQ(dlg.m_editName->text(), QStringLiteral("Modbus 32-bit word order"));
    EXPECT_EQ(dlg.m_editMax->text(), QStringLiteral("1"));
    EXPECT_TRUE(dlg.m_rbUnsigned->isChecked());

    dlg.m_editCode->setText(QStringLiteral("H0C91"));
    dlg.m_editName->setText(QStringLiteral("Copied order"));
    dlg.m_editUnit->setText(QStringLiteral("-"));  // the template has none, and every field must be filled
    m_prompts.Expect(QStringLiteral("H0C91 was added"), prompt::IDOK);
    // Clicking save uses the template that was chosen: its options are copied and Input becomes 1.
    dlg.m_btnSave->click();
    EXPECT_EQ(Rows(QStringLiteral("select Name, Input from Parameter where NUM = 'H0C91'")),
              QStringLiteral("Copied order|1"));
    EXPECT_EQ(Options(QStringLiteral("H0C91")), Options(QStringLiteral("H0C26")));
    EXPECT_THAT(refreshed, ElementsAre("H0C"));
}

// Typing a code whose group is not stored asks for a group name at once, and then shows the name
// edit with a default text selected.
TEST_F(FunctionCodeEditTest, DialogAsksForTheNameOfANewGroup)
{
    CDlgParamNewFunction dlg(1, CParamRecord());
    m_prompts.Expect(Text("IDS_DlgParamNewFunction_28"), prompt::IDOK);
    // The prompt comes from setText alone, so it must be scripted before this line.
    dlg.m_editCode->setText(QStringLiteral("H5A01"));
    EXPECT_EQ(m_prompts.Captions().value(0), Text("IDS_DlgParamNewFunction_29"));
    EXPECT_TRUE(dlg.m_editGroupName->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.m_editGroupName->selectedText(), Text("IDS_DlgParamNewFunction_1"));

    // An emptied name is refused and the prompt comes back.
    dlg.m_editGroupName->clear();
    dlg.m_editName->setText(QStringLiteral("In a new group"));
    dlg.m_editCurValue->setText(QStringLiteral("0"));
    dlg.m_editDefault->setText(QStringLiteral("0"));
    dlg.m_editMin->setText(QStringLiteral("0"));
    dlg.m_editMax->setText(QStringLiteral("9"));
    dlg.m_editUnit->setText(QStringLiteral("-"));
    m_prompts.Expect(Text("IDS_DlgParamNewFunction_13"), prompt::IDOK);
    // An empty group name is refused, the default text is put back, and nothing is stored.
    dlg.SaveToDatabase();
    EXPECT_EQ(dlg.m_editGroupName->text(), Text("IDS_DlgParamNewFunction_1"));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from Parameter where NUM = 'H5A01'")), QStringLiteral("0"));

    // A code of the wrong length is refused and emptied.
    dlg.m_editCode->setText(QStringLiteral("H5A1"));
    m_prompts.Expect(Text("IDS_DlgParamNewFunction_3"), prompt::IDOK);
    // A code of the wrong length is refused, and the code edit is emptied.
    dlg.SaveToDatabase();
    EXPECT_TRUE(dlg.m_editCode->text().isEmpty());
}

// Unlike plain radio buttons, clicking the one already checked checks its partner instead.
TEST_F(FunctionCodeEditTest, DialogRadioClickFlipsItsPair)
{
    CDlgParamNewFunction dlg(1, CParamRecord());
    dlg.m_rbWidth16->click();  // already checked
    EXPECT_TRUE(dlg.m_rbWidth32->isChecked());
    EXPECT_FALSE(dlg.m_rbWidth16->isChecked());
    dlg.m_rbWidth16->click();
    EXPECT_TRUE(dlg.m_rbWidth16->isChecked());
    dlg.m_rbUnsigned->click();
    EXPECT_TRUE(dlg.m_rbUnsigned->isChecked());
    EXPECT_FALSE(dlg.m_rbSigned->isChecked());
}

TEST_F(FunctionCodeEditTest, DialogModifiesTheOptionsOfASelectableCode)
{
    // Modify mode opens on H0C26. That code has options, so the option area is shown and the code
    // and width are fixed.
    CDlgParamNewFunction dlg(0, Loaded(QStringLiteral("H0C26")));
    EXPECT_EQ(dlg.windowTitle(), Text("IDS_DlgParamNewFunction_26") + QStringLiteral("Servo_E.mdb"));
    EXPECT_TRUE(dlg.m_editCode->isReadOnly());
    EXPECT_FALSE(dlg.m_cbTemplate->isVisibleTo(&dlg));
    EXPECT_TRUE(dlg.m_gbOptions->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.m_rbWidth16->isEnabled());
    EXPECT_EQ(dlg.m_btnSave->text(), Text("IDS_DlgParamNewFunction_27"));
    // The option value edit starts with a placeholder text.
    EXPECT_EQ(dlg.m_editOptionValue->text(), Text("IDS_DlgParamNewFunction_19"));

    // Like the template list, the option list is filled when it drops down, with entries in
    // OptionEntry's form.
    dlg.OnDropDownOptions();
    ASSERT_EQ(dlg.m_cbOptions->count(), 2);
    EXPECT_EQ(dlg.m_cbOptions->itemText(1), QStringLiteral("[1]->1-Low word first"));
    // Picking an entry splits it back into value and text.
    dlg.OnSelChangeOption(1);
    EXPECT_EQ(dlg.m_editOptionValue->text(), QStringLiteral("1"));
    EXPECT_EQ(dlg.m_editOptionText->text(), QStringLiteral("1-Low word first"));

    dlg.m_editOptionValue->setText(QStringLiteral("3"));
    dlg.m_editOptionText->setText(QStringLiteral("3-Three"));
    m_prompts.Expect(QStringLiteral("Raise it to 3"), prompt::IDYES);
    m_prompts.Expect(Text("IDS_DlgParamNewFunction_42"), prompt::IDOK);
    // The add button goes through AddOption, so the same prompts appear, and the widened maximum
    // is written back into the max edit.
    dlg.m_btnOptionAdd->click();
    EXPECT_EQ(dlg.m_editMax->text(), QStringLiteral("3"));

    m_prompts.Expect(Text("IDS_DlgParamNewFunction_46"), prompt::IDOK);
    dlg.m_editOptionValue->setText(QStringLiteral("0"));
    // After a delete the list is filled again from the table: 0 is gone and 3 is there, so two
    // entries remain.
    dlg.m_btnOptionDelete->click();
    EXPECT_EQ(dlg.m_cbOptions->count(), 2);  // refilled from the table
    EXPECT_EQ(Options(QStringLiteral("H0C26")), QStringLiteral("1|1-Low word first;3|3-Three"));
}

TEST_F(FunctionCodeEditTest, DialogOfATypedCodeHasNoOptionArea)
{
    // H0C25 has no options, so no option area is shown and its width can still be changed.
    CDlgParamNewFunction dlg(0, Loaded(QStringLiteral("H0C25")));
    EXPECT_FALSE(dlg.m_gbOptions->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.m_btnOptionDelete->isVisibleTo(&dlg));
    EXPECT_TRUE(dlg.m_rbWidth16->isEnabled());
    EXPECT_EQ(dlg.m_editUnit->text(), QStringLiteral("ms"));
    EXPECT_EQ(dlg.m_editMax->text(), QStringLiteral("100"));
}

}  // namespace
