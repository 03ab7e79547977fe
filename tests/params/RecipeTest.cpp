// Recipe files: the exact layout the writer produces, every line form the
// reader meets, and the editor's open and save commands around them.
#include "tests/support/EnglishProgramSuite.h"
#include "tests/support/LanguageScope.h"
#include "controls/MyListCtrl.h"
#include "params/ParaView.h"
#include "tests/support/ProgramFolder.h"
#include "params/RecipeFile.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/FileFaults.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TestParams.h"
#include "shell/core/VelmoraApp.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTest>
#include <QTreeWidget>
#include <gmock/gmock.h>
#include <memory>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Returns the application's one CSysParam, the state shared by the view and every test here;
// RecipeCommands::TearDown resets it so no test sees another's selection or recipe folder.
CSysParam& Sys()
{
    return theApp.m_SysParam;
}

// The parameter table the reader checks codes against, so any code outside these five is reported
// as unknown. H0C27 is at index 3 with current value 3, which the open test relies on to show that
// the table itself is left alone.
const QList<CParamRecord> kTable = {TestParam("H0503", -9999, 9999, 50), TestParam("H0504", 0, 1048576, 0, 32),
                                    TestParam("H0C26", 0, 1, 0),        TestParam("H0C27", 0, 10, 3),
                                    TestParam("H0C28", 0, 10, 4)};

// "code=value" of each record, in order.
QStringList Values(const QList<CParamRecord>& records)
{
    // Turns records into "code=value" strings so matchers can compare whole lists and print them
    // readably when they differ.
    QStringList out;
    for (const CParamRecord& r : records)
        out << r.m_strNum + QLatin1Char('=') + QString::number(r.m_nCurValue);
    return out;
}

recipe::ReadResult ReadBytes(const QByteArray& bytes)
{
    // QBuffer needs a non-const QByteArray, so the const input is copied first; the reader then
    // sees exactly these bytes as a read-only device.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return recipe::Read(buffer, kTable);
}

// --- the format on streams -------------------------------------------------------------

TEST(RecipeFormat, WriterSortsByAddressAndEndsEveryLineInCrLf)
{
    // Records are passed in reverse address order and include a negative value and the largest
    // 32-bit table value, so the output shows both the sort and that signs and wide numbers are
    // written whole.
    CParamRecord negative = TestParam("H0503", -9999, 9999, -5);
    CParamRecord wide = TestParam("H0504", 0, 1048576, 1048576, 32);
    CParamRecord high = TestParam("H0C26", 0, 1, 1);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(recipe::Write(buffer, QStringLiteral("Servo_E.mdb"), {high, wide, negative}));
    EXPECT_EQ(data, QByteArray("Servo_E.mdb\r\nH0503 -5\r\nH0504 1048576\r\nH0C26 1\r\n"));
}

TEST(RecipeFormat, ReaderTakesEachLineFormAndOnlyWholeNumbers)
{
    using Skip = recipe::SkippedLine;
    // Marks a case that must not appear in the skipped list, either because it gave a value or
    // because it is blank.
    constexpr int kTaken = -1;
    const struct {
        const char* line;
        const char* taken;  // nullptr: the line gives no value and, unless blank, is listed as skipped
        int reason;         // why it is listed (kTaken: it is not)
    } cases[] = {
        {"H0C26 1", "H0C26=1", kTaken},
        {"UserParam H0C27 5", "H0C27=5", kTaken},  // the older form
        {"UserParam\tH0C27\t6", "H0C27=6", kTaken},
        {"H0503 -5", "H0503=-5", kTaken},
        {"H0503 +5", "H0503=5", kTaken},
        {"H0503 7\r", "H0503=7", kTaken},  // a further CR after the number is ignored
        {"H0503  7 ", "H0503=7", kTaken},   // so are blanks around it
        {"H0503 12kg", nullptr, Skip::kNotANumber},  // never 12
        {"H0503 x", nullptr, Skip::kNotANumber},     // never 0
        {"H0503 ", nullptr, Skip::kNotANumber},
        {"H0503", nullptr, Skip::kNotANumber},
        {"H0503 1O0", nullptr, Skip::kNotANumber},   // a letter O, never 1
        {"H0503 7k", nullptr, Skip::kNotANumber},
        {"H0503 1.5", nullptr, Skip::kNotANumber},
        {"H0503 99999999999", nullptr, Skip::kNotANumber},  // beyond any register
        {"H0503 abc", nullptr, Skip::kNotANumber},   // letters of UserParam in a usual line's value
        {"H0C28 3 start", nullptr, Skip::kNotANumber},
        {"UserParam H0C27 x", nullptr, Skip::kNotANumber},
        {"h0c26 1", nullptr, Skip::kUnknownCode},    // codes compare exactly
        {"H9999 1", nullptr, Skip::kUnknownCode},    // no such parameter
        {"H9999 abc", nullptr, Skip::kUnknownCode},
        {"H05", nullptr, Skip::kUnknownCode},
        {"", nullptr, kTaken},
        {"  ", nullptr, kTaken},
    };
    for (const auto& c : cases) {
        // Each case is the second line after a database-name line, which is why every listed line
        // is expected to carry number 2.
        const recipe::ReadResult result = ReadBytes(QByteArray("Servo.mdb\r\n") + c.line + "\r\n");
        EXPECT_EQ(Values(result.params), c.taken ? QStringList{QString::fromLatin1(c.taken)} : QStringList())
            << c.line;
        // A blank line gives no value yet is not listed, so the expected size of the skipped list
        // follows from the reason alone, not from whether a value was taken.
        const bool listed = c.reason != kTaken;
        ASSERT_EQ(result.skipped.size(), listed ? 1 : 0) << c.line;
        if (listed) {
            EXPECT_EQ(result.skipped[0].number, 2) << c.line;
            EXPECT_EQ(result.skipped[0].text, QString::fromLatin1(c.line)) << c.line;
            EXPECT_EQ(result.skipped[0].reason, c.reason) << c.line;
        }
    }
}

TEST(RecipeFormat, FirstLineIsTheDatabaseNameAndNeverAParameter)
{
    // The first line is used as the database name even when it looks like a parameter line, and a
    // repeated code yields one record per line, in file order.
    const recipe::ReadResult result = ReadBytes("H0C26 1\nH0C27 2\nH0C27 9\n");  // LF only works too
    EXPECT_EQ(result.firstLine, QStringLiteral("H0C26 1"));
    EXPECT_THAT(Values(result.params), ElementsAre("H0C27=2", "H0C27=9"));  // in file order, twice
}

TEST(RecipeFormat, ALineLongerThanTheReadersBufferEndsTheReading)
{
    // fits is 7 characters plus kMaxLineLength-7 blanks, exactly kMaxLineLength bytes; tooLong is
    // 7 plus kMaxLineLength-6, one byte over. With kMaxLineLength of 126, fits is "H0C27 5"
    // followed by 119 blanks.
    const QByteArray fits = "H0C27 5" + QByteArray(recipe::kMaxLineLength - 7, ' ');
    const QByteArray tooLong = "H0C28 6" + QByteArray(recipe::kMaxLineLength - 6, ' ');
    ASSERT_EQ(fits.size(), recipe::kMaxLineLength);

    recipe::ReadResult result = ReadBytes("db\r\nH0C26 1\r\n" + fits + "\r\n" + tooLong + "\r\nH0503 4\r\n");
    EXPECT_THAT(Values(result.params), ElementsAre("H0C26=1", "H0C27=5"));  // the long line and all after it lost
    EXPECT_TRUE(result.bStoppedAtLongLine);
    ASSERT_EQ(result.skipped.size(), 1);  // the line that ended the reading is listed
    EXPECT_EQ(result.skipped[0].number, 4);
    EXPECT_EQ(result.skipped[0].text, QString::fromLatin1(tooLong.left(recipe::kMaxLineLength)));
    EXPECT_EQ(result.skipped[0].reason, recipe::SkippedLine::kTooLong);

    // When the database-name line itself is too long, reading ends before any parameter line is
    // read.
    result = ReadBytes(QByteArray(recipe::kMaxLineLength + 1, 'x') + "\r\nH0C26 1\r\n");
    EXPECT_THAT(result.params, IsEmpty());
    EXPECT_TRUE(result.bStoppedAtLongLine);

    // A file without any line end costs no more than a line.
    result = ReadBytes("db\r\n" + QByteArray(1024 * 1024, '7'));
    EXPECT_THAT(result.params, IsEmpty());
}

TEST(RecipeFormat, RoundTripKeepsEveryValue)
{
    // Values sit at H0C27's maximum, H0503's minimum and above 16 bits for H0504. The records are
    // given out of address order, so the read-back order also shows the writer's sort.
    QList<CParamRecord> selection = {TestParam("H0C27", 0, 10, 10), TestParam("H0503", -9999, 9999, -9999),
                                     TestParam("H0504", 0, 1048576, 65536, 32)};
    QByteArray data;
    QBuffer out(&data);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(recipe::Write(out, QStringLiteral("伺服.mdb"), selection));
    const recipe::ReadResult result = ReadBytes(data);
    EXPECT_EQ(result.firstLine, QStringLiteral("伺服.mdb"));
    EXPECT_THAT(Values(result.params), ElementsAre("H0503=-9999", "H0504=65536", "H0C27=10"));
}

// A recipe saved on a Chinese Windows names its database in GBK. The line rules
// count the file's own bytes: a first line of 126 bytes in GBK (63 characters,
// 189 bytes in UTF-8) is still a whole line.
TEST(RecipeFormat, RecipeInTheChineseCodePageReadsAsMeant)
{
    // 62 copies of U+4F3A plus 服 make 63 characters; GBK uses two bytes for each, giving 126
    // bytes, which the assert pins to the reader's line limit.
    const QString name = QString(62, QChar(0x4F3A)) + QStringLiteral("服");  // 伺...伺服
    QStringEncoder gbk("GBK");
    const QByteArray first = gbk.encode(name);
    ASSERT_EQ(first.size(), recipe::kMaxLineLength);
    const recipe::ReadResult result =
        ReadBytes(first + "\r\nH0C27 5\r\n" + QByteArray(gbk.encode(QStringLiteral("H0C99 三"))) + "\r\n");
    EXPECT_EQ(result.firstLine, name);
    EXPECT_FALSE(result.bStoppedAtLongLine);
    EXPECT_THAT(Values(result.params), ElementsAre("H0C27=5"));
    ASSERT_EQ(result.skipped.size(), 1);
    EXPECT_EQ(result.skipped[0].text, QStringLiteral("H0C99 三"));
}

TEST(RecipeFormat, DefaultNameAndAddressOrder)
{
    // The default name is the time as 14 digits to the second, then the database name in brackets.
    // A name ending in "mdb" loses those three letters, while a two-letter name is kept whole.
    const QDateTime when(QDate(2024, 3, 5), QTime(7, 8, 9));
    EXPECT_EQ(recipe::DefaultName(when, QStringLiteral("Servo_E.mdb")), QStringLiteral("20240305070809[Servo_E.]"));
    EXPECT_EQ(recipe::DefaultName(when, QStringLiteral("ab")), QStringLiteral("20240305070809[ab]"));

    CParamRecord top = TestParam("H0C26", 0, 1, 0);
    top.m_nAddress = -1;  // compared as unsigned: the highest address
    // The other two records sort by their own table addresses, so H0503 comes before H0C27, and
    // the -1 address sorts last.
    QList<CParamRecord> records = {top, TestParam("H0C27", 0, 1, 0), TestParam("H0503", 0, 1, 0)};
    recipe::SortParamsByAddress(records);
    EXPECT_THAT(Values(records), ElementsAre("H0503=0", "H0C27=0", "H0C26=0"));
}

// --- the editor's commands --------------------------------------------------------------

class RecipeCommands : public EnglishProgramSuite {
protected:
    void SetUp() override
    {
        // The view is built from this table and these two groups, so it must be made after them;
        // the recipe folder set here is what the save dialog later opens in.
        Sys().m_arrParams = kTable;
        Sys().m_arrGroups = {{QStringLiteral("H05"), QStringLiteral("Position")},
                             {QStringLiteral("H0C"), QStringLiteral("Communication")}};
        Sys().m_strDSN = QStringLiteral("Servo_E.mdb");
        Sys().m_strRecipePath = s_folder->Path();
        m_view = std::make_unique<CParaView>(nullptr, CParaViewDialogs());
        m_view->resize(900, 600);
        m_view->show();
    }

    // The view is destroyed before the shared state it was built over is reset.
    void TearDown() override
    {
        m_view.reset();
        Sys().ResetRuntimeState();
        Sys().m_strRecipePath.clear();
    }

    // Shows the page of a group (the first is shown at the start).
    void ShowGroup(int index) { m_view->m_treeGroups->setCurrentItem(m_view->m_hRootItem->child(index)); }
    // Ticks a parameter the way a user does: make its row current, then press Space. The ASSERT
    // ends only this helper when the code is not on the shown page.
    void Tick(const QString& code)
    {
        const int row = int(m_view->RowCodes().indexOf(code));
        ASSERT_GE(row, 0) << qPrintable(code);
        m_view->m_listParams->setCurrentCell(row, 0);
        QTest::keyClick(m_view->m_listParams, Qt::Key_Space);
    }
    // Column 3 of the list is read here as the value shown for the parameter, as the open tests
    // expect.
    QString Cell(const QString& code) { return m_view->m_listParams->GetItemText(int(m_view->RowCodes().indexOf(code)), 3); }

    ScopedPrompts m_noOtherBox;  // a box no test expects fails it instead of waiting for a click
    std::unique_ptr<CParaView> m_view;
};


TEST_F(RecipeCommands, SaveWritesTheSelectionOfEveryPageAndOpenBringsItBack)
{
    // One parameter is ticked on each group page, so the save must gather the selection across
    // pages and not just the visible one.
    Tick(QStringLiteral("H0503"));
    ShowGroup(1);
    Tick(QStringLiteral("H0C27"));
    // Index 1 is H0C27 because it was ticked second.
    Sys().m_arrSelParams[1].m_nCurValue = 7;  // as an in-place edit leaves it
    const QString path = s_folder->File(QStringLiteral("recipes/r1.txt"));
    QDir().mkpath(QFileInfo(path).path());
    {
        // The scripted prompts answer the save dialog with path and then confirm the "saved" box;
        // any other box fails the test.
        ScopedPrompts prompts;
        prompts.ExpectFile(path).Expect(QStringLiteral("The recipe was saved."), prompt::IDOK);
        m_view->RunCommand(CParaView::ID_SAVE_RECIPE);
        ASSERT_EQ(prompts.FileRequests().size(), 1);
        const prompt::FileRequest request = prompts.FileRequests().first();
        EXPECT_FALSE(request.open);
        EXPECT_TRUE(request.overwritePrompt);
        EXPECT_EQ(request.defaultExt, QStringLiteral("txt"));
        EXPECT_EQ(request.initialDir, s_folder->Path());
        // The suggested file name must match DefaultName's form: 14 digits, then the database name
        // without "mdb" in brackets.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{14}\\[Servo_E\\.\\]$")).match(request.fileName).hasMatch())
            << qPrintable(request.fileName);
    }
    // H0503 keeps its table value 50, and H0C27 the edited 7.
    EXPECT_EQ(s_folder->Read(QStringLiteral("recipes/r1.txt")), QStringLiteral("Servo_E.mdb\r\nH0503 50\r\nH0C27 7\r\n"));
    // After a save, the remembered recipe folder becomes the saved file's folder with a trailing
    // slash.
    EXPECT_EQ(Sys().m_strRecipePath, QFileInfo(path).absolutePath() + QLatin1Char('/'));
    EXPECT_THAT(s_folder->Read(QStringLiteral("Velmora.log")).toStdString(), HasSubstr("Recipe saved: " + path.toStdString()));

    // Open on another selection: the recipe replaces it and its values show.
    Sys().m_arrSelParams = {TestParam("H0C26", 0, 1, 0)};
    // The frame title must change exactly once on an open, to the editor name followed by the
    // recipe's path.
    QSignalSpy title(m_view.get(), &CParaView::FrameTitleChanged);
    {
        ScopedPrompts prompts;
        prompts.ExpectFile(path);
        m_view->RunCommand(CParaView::ID_OPEN_RECIPE);
        EXPECT_TRUE(prompts.FileRequests().first().open);
    }
    EXPECT_THAT(Values(Sys().m_arrSelParams), ElementsAre("H0503=50", "H0C27=7"));
    EXPECT_THAT(Values(Sys().m_arrRecipeParams), ElementsAre("H0503=50", "H0C27=7"));
    EXPECT_EQ(Cell(QStringLiteral("H0C27")), QStringLiteral("7"));
    EXPECT_THAT(m_view->TickedCodes(), ElementsAre("H0C27"));
    EXPECT_EQ(Sys().m_arrParams[3].m_nCurValue, 3);  // the table keeps its value until a write
    ASSERT_EQ(title.count(), 1);
    EXPECT_EQ(title.first().first().toString(), QStringLiteral("Parameter editor - ") + path);
    EXPECT_THAT(s_folder->Read(QStringLiteral("Velmora.log")).toStdString(),
                HasSubstr("Recipe opened: " + path.toStdString() + ", database: Servo_E.mdb"));
}

TEST_F(RecipeCommands, OpenReportsSkippedLinesAndValuesOutOfRangeAndUsesTheValues)
{
    // Lines: 1 other.mdb, 2 H0C27 11, 3 H0C99 1, 4 UserParam H0C26 1, 5 blank, 6 H0C28 3 start, 7
    // H0503 7k, 8 "H0504 ". A database name different from Servo_E.mdb raises no box of its own.
    s_folder->Write(QStringLiteral("wild.txt"), QStringLiteral("other.mdb\r\nH0C27 11\r\nH0C99 1\r\n"
                                                               "UserParam H0C26 1\r\n\r\nH0C28 3 start\r\n"
                                                               "H0503 7k\r\nH0504 \r\n"));
    ScopedPrompts prompts;
    prompts.ExpectFile(s_folder->File(QStringLiteral("wild.txt")))
        .Expect(QStringLiteral("These lines of the recipe were not used"), prompt::IDOK)
        .Expect(QStringLiteral("Parameter H0C27 is out of range: minimum 0, maximum 10, current value 11."),
                prompt::IDOK);
    // With the H0C page shown, Cell and TickedCodes report the rows of that page.
    ShowGroup(1);
    m_view->RunCommand(CParaView::ID_OPEN_RECIPE);
    // Each line with its number and reason; not the blank line. A value that
    // is no whole number is no value: nothing of it is ticked for a write.
    ASSERT_EQ(prompts.Shown().size(), 2);
    EXPECT_THAT(prompts.Shown()[0].text.toStdString(),
                HasSubstr("\nline 3: H0C99 1 (its code names no parameter of the database)"
                          "\nline 6: H0C28 3 start (its value is not a whole number)"
                          "\nline 7: H0503 7k (its value is not a whole number)"
                          "\nline 8: H0504  (its value is not a whole number)"));
    EXPECT_THAT(s_folder->Read(QStringLiteral("Velmora.log")).toStdString(),
                HasSubstr("line 7: H0503 7k (its value is not a whole number)"));
    // The out-of-range 11 is reported, yet it is still taken as the value. The selection keeps
    // file order, while TickedCodes follows the page's row order.
    EXPECT_THAT(Values(Sys().m_arrSelParams), ElementsAre("H0C27=11", "H0C26=1"));
    EXPECT_EQ(Cell(QStringLiteral("H0C27")), QStringLiteral("11"));
    EXPECT_THAT(m_view->TickedCodes(), ElementsAre("H0C26", "H0C27"));
}

// A recipe never sets a command register: its lines are listed as not
// used and nothing of them is ticked for a write, and a save leaves the
// commands of the selection out.
TEST_F(RecipeCommands, CommandsAreNeitherTakenFromNorSavedToARecipe)
{
    // The view is rebuilt after the table and groups grow, so its tree gets pages for the command
    // groups.
    m_view.reset();
    Sys().m_arrParams = kTable;
    Sys().m_arrParams << TestParam("H0D05", 0, 1, 0) << TestParam("H0D11", 0, 255, 0) << TestParam("H2F23", 0, 2, 0)
                      << TestParam("H3220", 0, 2, 2);
    Sys().m_arrGroups << CGroupRecord{QStringLiteral("H0D"), QStringLiteral("Auxiliary")}
                      << CGroupRecord{QStringLiteral("H2F"), QStringLiteral("Test")}
                      << CGroupRecord{QStringLiteral("H32"), QStringLiteral("Capture")};
    m_view = std::make_unique<CParaView>(nullptr, CParaViewDialogs());
    s_folder->Write(QStringLiteral("commands.txt"),
                    QStringLiteral("Servo_E.mdb\r\nH0D05 0\r\nH0503 -5\r\nH0D11 65\r\nH2F23 1\r\nH3220 1\r\n"));
    {
        ScopedPrompts prompts;
        prompts.ExpectFile(s_folder->File(QStringLiteral("commands.txt")))
            .Expect(QStringLiteral("These lines of the recipe were not used"), prompt::IDOK);
        m_view->RunCommand(CParaView::ID_OPEN_RECIPE);
        ASSERT_EQ(prompts.Shown().size(), 1);
        const std::string reason = " (it names a command register (one that starts, stops or switches something in "
                                   "the drive): a recipe never sets one)";
        for (const char* line : {"line 2: H0D05 0", "line 4: H0D11 65", "line 5: H2F23 1", "line 6: H3220 1"})
            EXPECT_THAT(prompts.Shown()[0].text.toStdString(), HasSubstr(line + reason));
    }
    EXPECT_THAT(Values(Sys().m_arrSelParams), ElementsAre("H0503=-5"));
    EXPECT_THAT(Values(Sys().m_arrRecipeParams), ElementsAre("H0503=-5"));

    // Commands are put into the selection directly, bypassing the open; the save must still drop
    // them.
    Sys().m_arrSelParams << TestParam("H0D05", 0, 1, 0) << TestParam("H0D11", 0, 255, 65);
    const QString path = s_folder->File(QStringLiteral("saved.txt"));
    {
        ScopedPrompts prompts;
        prompts.ExpectFile(path).Expect(QStringLiteral("The recipe was saved."), prompt::IDOK);
        m_view->RunCommand(CParaView::ID_SAVE_RECIPE);
    }
    EXPECT_EQ(s_folder->Read(QStringLiteral("saved.txt")), QStringLiteral("Servo_E.mdb\r\nH0503 -5\r\n"));
}

TEST_F(RecipeCommands, AMissingFileLeavesAnEmptyRecipeUnderItsName)
{
    // Non-empty starting lists show that the missing file empties both, and does more than leave
    // them alone.
    Sys().m_arrSelParams = {TestParam("H0C26", 0, 1, 0)};
    Sys().m_arrRecipeParams = {TestParam("H0C27", 0, 10, 3)};
    const QString path = s_folder->File(QStringLiteral("gone.txt"));
    QSignalSpy title(m_view.get(), &CParaView::FrameTitleChanged);
    ScopedPrompts prompts;
    // Only the file dialog is scripted, so any message about the missing file would fail through
    // m_noOtherBox.
    prompts.ExpectFile(path);
    m_view->RunCommand(CParaView::ID_OPEN_RECIPE);
    EXPECT_THAT(Sys().m_arrSelParams, IsEmpty());
    EXPECT_THAT(Sys().m_arrRecipeParams, IsEmpty());
    ASSERT_EQ(title.count(), 1);
    EXPECT_THAT(title.first().first().toString().toStdString(), HasSubstr("gone.txt"));
}

// A pipe, a device, a socket or a folder chosen as a recipe is refused by
// what it is, before it is opened and before the selection changes.
TEST_F(RecipeCommands, WhatIsNoFileIsRefusedBeforeAnythingChanges)
{
    // Missing lists the kinds that could not be created here. EXPECT rather than ASSERT lets the
    // loop still check the kinds that exist.
    const SpecialFiles special(QStringLiteral("txt"));
    EXPECT_TRUE(special.Missing().isEmpty()) << special.Missing().join(", ").toStdString();
    Sys().m_arrSelParams = {TestParam("H0C26", 0, 1, 0)};
    Sys().m_arrRecipeParams = {TestParam("H0C27", 0, 10, 3)};
    QSignalSpy title(m_view.get(), &CParaView::FrameTitleChanged);
    // Each kind gets its own refusal text under the "Open recipe" caption, and both lists keep
    // their earlier contents.
    for (const SpecialFiles::Entry& entry : special.All()) {
        SCOPED_TRACE(entry.kind);
        ScopedPrompts prompts;
        prompts.ExpectFile(entry.path).Expect(entry.Refusal(), prompt::IDOK);
        m_view->RunCommand(CParaView::ID_OPEN_RECIPE);
        EXPECT_EQ(prompts.Shown().size(), 1);
        EXPECT_EQ(prompts.Captions().value(0), QStringLiteral("Open recipe"));
        EXPECT_THAT(Values(Sys().m_arrSelParams), ElementsAre("H0C26=0"));
        EXPECT_THAT(Values(Sys().m_arrRecipeParams), ElementsAre("H0C27=3"));
    }
    // Opening a FIFO for reading blocks until a writer appears, so the refusal must come from the
    // check and not from trying to open it.
    EXPECT_FALSE(special.FifoOpened());

    // A recipe whose name is swapped for a pipe after the look at it: refused as the pipe, at once.
    const QString path = s_folder->File(QStringLiteral("swapped.txt"));
    // The content is irrelevant, since the file is refused as a pipe before any line is read.
    ASSERT_TRUE(s_folder->Write(QStringLiteral("swapped.txt"), QStringLiteral("Servo.mdb\nH0C26,1\n")));
    ScopedFifoSwap swap(path);
    ScopedPrompts prompts;
    prompts.ExpectFile(path).Expect(path + QStringLiteral(" is a named pipe (FIFO), not a file."), prompt::IDOK);
    m_view->RunCommand(CParaView::ID_OPEN_RECIPE);
    // Confirms the swap really happened between the check and the open, so the refusal came from
    // the open itself.
    EXPECT_TRUE(swap.Swapped());
    EXPECT_EQ(prompts.Captions(), QStringList{QStringLiteral("Open recipe")});
    EXPECT_THAT(Values(Sys().m_arrSelParams), ElementsAre("H0C26=0"));
    // A refused open leaves the title untouched.
    EXPECT_EQ(title.count(), 0);
}

TEST_F(RecipeCommands, CancelledDialogsAndAnEmptySelectionChangeNothing)
{
    Sys().m_arrSelParams = {TestParam("H0C26", 0, 1, 0)};
    const QString folder = Sys().m_strRecipePath;
    QSignalSpy title(m_view.get(), &CParaView::FrameTitleChanged);
    {
        ScopedPrompts prompts;
        // An empty path stands for a cancelled dialog, once for open and once for save.
        prompts.ExpectFile(QString()).ExpectFile(QString());
        m_view->RunCommand(CParaView::ID_OPEN_RECIPE);
        m_view->RunCommand(CParaView::ID_SAVE_RECIPE);
    }
    EXPECT_THAT(Values(Sys().m_arrSelParams), ElementsAre("H0C26=0"));
    // A cancelled save keeps the remembered folder.
    EXPECT_EQ(Sys().m_strRecipePath, folder);
    EXPECT_EQ(title.count(), 0);

    Sys().m_arrSelParams.clear();
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("No parameters are selected."), prompt::IDOK);
    // With an empty selection, the save stops at the message and never asks for a file.
    m_view->RunCommand(CParaView::ID_SAVE_RECIPE);
    EXPECT_THAT(prompts.FileRequests(), IsEmpty());
}

TEST_F(RecipeCommands, AFailedSaveSaysWhyAndKeepsTheOldFile)
{
    Sys().m_arrSelParams = {TestParam("H0C26", 0, 1, 1)};
    const QString folder = Sys().m_strRecipePath;
    // Each failure must show exactly one box, with the given text and the "Save recipe" caption,
    // and must leave the remembered folder as it was.
    const auto failsWith = [&](const QString& path, const QString& said) {
        ScopedPrompts prompts;
        prompts.ExpectFile(path).Expect(said, prompt::IDOK);
        m_view->RunCommand(CParaView::ID_SAVE_RECIPE);
        EXPECT_EQ(prompts.Texts(), QStringList{said});
        EXPECT_EQ(prompts.Captions(), QStringList{QStringLiteral("Save recipe")});
        EXPECT_EQ(Sys().m_strRecipePath, folder);
    };
    const QString lost = s_folder->File(QStringLiteral("no/such/folder/r.txt"));
    // A nonexistent folder is reported by itself, without the "earlier file is kept" sentence.
    failsWith(lost, lost + QStringLiteral(" was not saved: the folder does not exist."));

    // A full disk at a write or at the flush, a failing rename: the earlier recipe stays byte for byte.
    const QString path = s_folder->File(QStringLiteral("kept.txt"));
    const QString earlier = QStringLiteral("Servo.mdb\nH0C26,0\n");
    ASSERT_TRUE(s_folder->Write(QStringLiteral("kept.txt"), earlier));
    // Each row injects an errno at one save step: writing, flushing to disk or the final rename.
    // ENOSPC is reported as a full disk and EIO as a disk error.
    const struct {
        safesave::Step step;
        int error;
        const char* reason;
    } rows[] = {
        {safesave::Step::Write, ENOSPC, "the disk is full"},
        {safesave::Step::Sync, ENOSPC, "the disk is full"},
        {safesave::Step::Rename, EIO, "the disk reported an error while writing"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reason);
        // The fault is active only for this row's scope, so each row starts clean.
        ScopedSaveFault fault(row.step, row.error);
        failsWith(path, path + QStringLiteral(" was not saved: %1. The earlier file is kept as it was.")
                                   .arg(QLatin1String(row.reason)));
        // Because the save goes through a separate step ending in a rename, a failure at any step
        // leaves the old bytes in place.
        EXPECT_EQ(s_folder->Read(QStringLiteral("kept.txt")), earlier);
    }
    // A pipe is refused, never written into (it would wait for a reader).
    const SpecialFiles special(QStringLiteral("txt"));
    // A pipe given as the save target is named as one, and FifoOpened confirms it was never
    // opened.
    failsWith(special.Fifo(), special.Fifo() + QStringLiteral(" was not saved: it is a named pipe (FIFO), not a file."));
    EXPECT_FALSE(special.FifoOpened());
}

}  // namespace
