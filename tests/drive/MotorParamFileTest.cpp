// The motor-parameter text file on streams: the field widths and the "Mt_28"
// hexadecimal row, reading back what was written (labels with blanks too),
// tolerant reading with its refusals, the encodings, and the value rules the
// dialogs share with the file.
#include "drive/MotorParamFile.h"
#include "drive/MotorParamRows.h"
#include "tests/support/TestParams.h"

#include <QBuffer>
#include <QStringEncoder>
#include <gmock/gmock.h>

#include <climits>

namespace {

using ::testing::ElementsAre;

// Tests the motor-parameter text file through in-memory QBuffer streams. motorfile::Write turns
// rows into fixed-width CRLF lines, motorfile::Read parses bytes into a Content, and
// motorfile::Apply matches its entries onto a dialog's rows for one generation, reporting the
// model, rows set, refused values and entries whose code does not match. The helpers below chain
// these in that order, so most tests are a round trip from rows through bytes and back to rows. A
// parameterized suite covers tolerant reading, and the last tests pin down the motorparam rules
// for hexadecimal text, option cells and register ranges.
MotorParamRow Row(const char* code, const char* tag, const char* label, int value, int min = 0, int max = 65535,
                  int width = 16, int sign = 0)
{
    MotorParamRow row{TestParam(code, min, max, value, width, sign), QString::fromLatin1(code)};
    row.record.m_strNum = QString::fromLatin1(tag);
    row.record.m_strName = QString::fromUtf8(label);
    return row;
}

// Each row is a case the write test checks: a 0..1 flag, a plain decimal value, the Mt_28 encoder
// type written in hexadecimal, and a 32-bit row whose maximum passes 16 bits. The values 1, 75 and
// 26 are the starting values that ReadCase's expectations assume.
QList<MotorParamRow> SomeRows()
{
    return {Row("H0009", "Mt_07", "Rated voltage", 1, 0, 1), Row("H0010", "Mt_08", "Rated power", 75, 1),
            Row("H0030", "Mt_28", "Encoder type", 26, 0, 4095),
            Row("H0028", "Mt_26", "Encoder zero offset", 17664, 0, 1073741824, 32)};
}

using motorfile::Generation;

// Writes into a buffer in memory. EXPECT_TRUE rather than ASSERT_TRUE lets the helper return
// bytes, so a failed write still hands back whatever was written.
QByteArray Written(const QList<MotorParamRow>& rows, const QString& label = QStringLiteral("Motor model"),
                   int model = 14005, Generation generation = Generation::Old)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(motorfile::Write(buffer, label, model, generation, rows));
    return buffer.data();
}

// The data is set before open so that Read sees the whole byte array from its start.
motorfile::Content Parsed(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return motorfile::Read(buffer);
}

// Imports bytes into the rows of a dialog of generation; returns the result
// and leaves the model in *model.
motorfile::ImportResult Import(const QByteArray& bytes, QList<MotorParamRow>& rows, int* model,
                               Generation generation = Generation::Old)
{
    return motorfile::Apply(Parsed(bytes), generation, rows, *model);
}

// INT_MIN marks a tag that no row has, so a missing row fails every expected value instead of
// matching a real 0.
int ValueOf(const QList<MotorParamRow>& rows, const char* tag)
{
    for (const MotorParamRow& row : rows)
        if (row.record.m_strNum == QLatin1String(tag))
            return row.record.m_nCurValue;
    return INT_MIN;
}

TEST(MotorParamFile, WritesTheFieldsAtTheirWidthsWithCrLf)
{
    const QByteArray bytes = Written(SomeRows());
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 7);  // six lines, then nothing after the last end
    // The columns are the tag left-justified in 8 characters, the 5-character code, the label
    // right-justified in 21 and the value right-justified in 9. Blanks in the label become
    // underscores, so "Motor model" is written as Motor_model.
    EXPECT_EQ(lines[0], "        H0000          Motor_model    14005\r");
    // Which dialog wrote it, as a row no dialog has.
    EXPECT_EQ(lines[1], "Drive   -----           Generation      old\r");
    EXPECT_EQ(lines[2], "Mt_07   H0009        Rated_voltage        1\r");
    EXPECT_EQ(lines[3], "Mt_08   H0010          Rated_power       75\r");
    // The encoder type in hexadecimal, every other value in decimal.
    EXPECT_EQ(lines[4], "Mt_28   H0030         Encoder_type    0x01a\r");
    EXPECT_EQ(lines[5], "Mt_26   H0028  Encoder_zero_offset    17664\r");
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(Written({}, QStringLiteral("m"), 1, Generation::New).split('\n')[1],
              "Drive   -----           Generation      new\r");
}

// A label longer than 21 characters keeps one blank before it and is not cut. The value is zeroed
// before the import so that 1000 can only come from the file.
TEST(MotorParamFile, ALongLabelIsWrittenWholeAndReadBackAsOneWord)
{
    QList<MotorParamRow> rows = {Row("H0155", "Mt_43", "Maximum flux-weakening current", 1000, 0, 3000)};
    // The 30-character label overflows its 21-character field and pushes the line wider; the value
    // still takes its 9 characters.
    EXPECT_EQ(motorfile::RowLine(rows[0]), QStringLiteral("Mt_43   H0155 Maximum_flux-weakening_current     1000"));
    const QByteArray bytes = Written(rows);
    rows[0].record.m_nCurValue = 0;
    int model = 0;
    EXPECT_EQ(Import(bytes, rows, &model).rowsSet, 1);
    EXPECT_EQ(rows[0].record.m_nCurValue, 1000);
}

TEST(MotorParamFile, AFileReadsBackAsWritten)
{
    const QList<MotorParamRow> original = SomeRows();
    // Every row starts at its minimum, so each expected value must come from the file. The model
    // starts at 14000, not 2302, so that modelTaken shows a real change.
    QList<MotorParamRow> rows = original;
    for (MotorParamRow& row : rows)
        row.record.m_nCurValue = row.record.m_nMin;
    int model = 14000;
    // The label holds a blank and non-Latin characters, and is still read back as a single word.
    const motorfile::ImportResult result = Import(Written(original, QStringLiteral("电机 编号"), 2302), rows, &model);
    EXPECT_TRUE(result.modelTaken);
    EXPECT_EQ(model, 2302);
    EXPECT_EQ(result.rowsSet, 4);
    EXPECT_TRUE(result.rejected.isEmpty());
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].record.m_nCurValue, original[i].record.m_nCurValue) << i;
}

// Each field is the expected state after importing file into SomeRows with the model at 14005.
// rejected counts the entries refused.
struct ReadCase {
    const char* name;
    const char* file;
    int model;            // afterwards (starts at 14005)
    int voltage, power, encoder;  // Mt_07, Mt_08, Mt_28 afterwards (start 1, 75, 26)
    int rejected;
};

// Lets gtest name the case in failure output instead of dumping the struct's bytes.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class MotorParamFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(MotorParamFileRead, TakesWhatItCanAndRefusesTheRest)
{
    const ReadCase& c = GetParam();
    QList<MotorParamRow> rows = SomeRows();
    int model = 14005;
    const motorfile::ImportResult result = Import(QByteArray(c.file), rows, &model);
    EXPECT_EQ(model, c.model);
    EXPECT_EQ(ValueOf(rows, "Mt_07"), c.voltage);
    EXPECT_EQ(ValueOf(rows, "Mt_08"), c.power);
    EXPECT_EQ(ValueOf(rows, "Mt_28"), c.encoder);
    EXPECT_EQ(result.rejected.size(), c.rejected);
}

// Without a Generation row, Mt_08 with code H0099 is skipped and power stays 75, while Mt_07 H0009
// sets voltage to 0. With the row naming the old generation, the tag alone picks the row. Tags
// compare case-sensitively, and unknown ones are skipped without being counted as refused. Line
// ends are plain whitespace. 0X1A gives 0 and is not refused. 0x10 for Mt_08 is refused rather
// than read as 16. A voltage of 2 is above its maximum of 1 and a power of 0 is below its minimum
// of 1, so both are refused. The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, MotorParamFileRead,
    ::testing::Values(
        ReadCase{"OnlySomeTags", "H0000 m 14010\nMt_08 H0010 p 100\n", 14010, 1, 100, 26, 0},
        ReadCase{"LaterEntryOfATagWins", "H0000 m 1\nMt_08 H0010 p 100 Mt_08 H0010 p 120", 1, 1, 120, 26, 0},
        ReadCase{"OfItsGenerationTagsChooseTheRow", "H0000 m 1\nDrive ----- Generation old\nMt_08 H0099 w 90\n", 1, 1, 90,
                 26, 0},
        ReadCase{"WithoutItsGenerationTagAndCodeMustMatch", "H0000 m 1\nMt_08 H0099 w 90\nMt_07 H0009 v 0\n", 1, 0,
                 75, 26, 0},
        ReadCase{"UnknownTagsAreSkipped", "H0000 m 1\nMt_99 H0010 p 100\nmt_08 H0010 p 100\n", 1, 1, 75, 26, 0},
        ReadCase{"LineEndsMeanNothing", "H0000\nm\n1 Mt_08\r\nH0010 p\n\n 100", 1, 1, 100, 26, 0},
        ReadCase{"HexadecimalEncoderType", "H0000 m 1\nMt_28 H0030 e 0x013\n", 1, 1, 75, 19, 0},
        ReadCase{"DecimalEncoderType", "H0000 m 1\nMt_28 H0030 e 26\n", 1, 1, 75, 26, 0},
        ReadCase{"CapitalXReadsAsDecimalZero", "H0000 m 1\nMt_28 H0030 e 0X1A\n", 1, 1, 75, 0, 0},
        ReadCase{"HexadecimalOnlyForTheEncoderType", "H0000 m 1\nMt_08 H0010 p 0x10\n", 1, 1, 75, 26, 1},
        ReadCase{"LeadingDigitsAreTheValue", "H0000 m 1\nMt_08 H0010 p 120kW\n", 1, 1, 120, 26, 0},
        ReadCase{"OutOfRangeIsRefused", "H0000 m 1\nMt_07 H0009 v 2\nMt_08 H0010 p 0\n", 1, 1, 75, 26, 2},
        ReadCase{"NoNumberIsRefused", "H0000 m 1\nMt_08 H0010 p abc\n", 1, 1, 75, 26, 1},
        ReadCase{"AMissingLastValueIsRefused", "H0000 m 1\nMt_08 H0010 p", 1, 1, 75, 26, 1},
        ReadCase{"EmptyFileChangesNothing", "", 14005, 1, 75, 26, 0},
        ReadCase{"HeaderWithoutANumberKeepsTheModel", "H0000 m model\nMt_08 H0010 p 100\n", 14005, 1, 100, 26, 0},
        ReadCase{"HeaderOfAnotherCodeKeepsTheModel", "H0002 m 7\nMt_08 H0010 p 100\n", 14005, 1, 100, 26, 0}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// The old dialog tags H0122..H0128 as Mt_31..Mt_36; the new one H0035,
// H0037, H0122..H0125. Matched by tag alone the maximum current would land in
// the holding brake and so on.
QList<MotorParamRow> NewDriveRows()
{
    // The distinct starting values, such as 1410 for Mt_31, show whether an import touched a row.
    return {Row("H0035", "Mt_31", "Maximum current", 1410, 1), Row("H0037", "Mt_32", "Holding brake", 0, 0, 1),
            Row("H0122", "Mt_33", "d-axis gain", 0), Row("H0125", "Mt_36", "q-axis gain", 0),
            Row("H0010", "Mt_08", "Rated power", 75, 1)};
}

TEST(MotorParamFile, AFileOfTheOtherGenerationChangesNothing)
{
    // Written with the default old generation, so the file carries a "Generation old" row.
    QList<MotorParamRow> oldRows = {Row("H0122", "Mt_31", "d-axis P gain", 2000), Row("H0010", "Mt_08", "Power", 90)};
    QList<MotorParamRow> rows = NewDriveRows();
    int model = 14000;
    // A file naming the other generation is flagged and taken whole or not at all: even its model
    // is left alone.
    const motorfile::ImportResult result = Import(Written(oldRows), rows, &model, Generation::New);
    EXPECT_TRUE(result.otherGeneration);
    EXPECT_FALSE(result.modelTaken);
    EXPECT_EQ(model, 14000);
    EXPECT_EQ(ValueOf(rows, "Mt_31"), 1410);
    EXPECT_EQ(ValueOf(rows, "Mt_08"), 75);
}

TEST(MotorParamFile, AFileWithoutItsGenerationTakesOnlyRowsWhoseTagAndCodeMatch)
{
    // Has no Generation row. Only Mt_08 H0010 matches the new rows by both tag and code. The other
    // four are reported as misnamed, in file order, and are not counted as refused, while the
    // model is still taken.
    const QByteArray old = "        H0000 m 14005\r\nMt_31   H0122 g 1800\r\nMt_32   H0123 g 1\r\n"
                           "Mt_33   H0124 g 2100\r\nMt_36   H0128 g 100\r\nMt_08   H0010 p 120\r\n";
    QList<MotorParamRow> rows = NewDriveRows();
    int model = 14000;
    const motorfile::ImportResult result = Import(old, rows, &model, Generation::New);
    EXPECT_FALSE(result.otherGeneration);
    EXPECT_EQ(model, 14005);
    EXPECT_EQ(ValueOf(rows, "Mt_31"), 1410);
    EXPECT_EQ(ValueOf(rows, "Mt_32"), 0);
    EXPECT_EQ(ValueOf(rows, "Mt_33"), 0);
    EXPECT_EQ(ValueOf(rows, "Mt_36"), 0);
    EXPECT_EQ(ValueOf(rows, "Mt_08"), 120);
    EXPECT_EQ(result.rowsSet, 1);
    ASSERT_EQ(result.misnamed.size(), 4);
    EXPECT_EQ(result.misnamed[0].tag, QStringLiteral("Mt_31"));
    EXPECT_EQ(result.misnamed[0].code, QStringLiteral("H0122"));
    EXPECT_TRUE(result.rejected.isEmpty());
}

TEST(MotorParamFile, ReadsUtf8AndGb18030)
{
    const QString text = QStringLiteral("H0000 电机编号 14007\r\nMt_08 H0010 额定功率 90\r\n");
    QStringEncoder gb18030("GB18030");
    ASSERT_TRUE(gb18030.isValid());
    // Read decodes both encodings to the same text. The H0000 header sets the model and is not
    // counted among the entries.
    for (const QByteArray& bytes : {text.toUtf8(), QByteArray(gb18030.encode(text))}) {
        const motorfile::Content content = Parsed(bytes);
        ASSERT_EQ(content.entries.size(), 1);
        EXPECT_EQ(content.entries[0].label, QStringLiteral("额定功率"));
        EXPECT_EQ(content.model, 14007);
    }
}

TEST(MotorParamFile, AFileFarTooLargeIsNoMotorFile)
{
    // One byte over kMaxFileBytes makes the content unreadable. An empty file is readable and
    // simply holds nothing.
    const motorfile::Content content = Parsed(QByteArray(motorfile::kMaxFileBytes + 1, ' '));
    EXPECT_FALSE(content.readable);
    EXPECT_TRUE(Parsed(QByteArray()).readable);
}

// --- the value rules ----------------------------------------------------------------

TEST(MotorParamValues, HexadecimalReaderAndWriter)
{
    const struct {
        const char* text;
        int value;
    } rows[] = {{"0x1f", 31}, {"12", 18}, {"a", 10}, {"", 0}, {" 01A ", 26}, {"1g", 16}, {"ffffffffff", INT_MAX}};
    for (const auto& row : rows)
        EXPECT_EQ(motorparam::ParseHex(QString::fromLatin1(row.text)), row.value) << row.text;
    EXPECT_EQ(motorparam::FormatHex(26), QStringLiteral("0x01a"));
    EXPECT_EQ(motorparam::FormatHex(0x1234), QStringLiteral("0x1234"));
}

TEST(MotorParamValues, AnOptionCellStandsForTheValueOfItsOption)
{
    CParamRecord record = TestParam("H0302", 0, 45, 10);
    record.m_nInput = 1;
    // A cell stands for an option only when its text equals an option's text. "10-Other" has the
    // prefix 10 but no matching option, so it stands for nothing.
    record.m_arrOptions = {{0, QStringLiteral("0-No function")}, {10, QStringLiteral("10-Mode switching 1")},
                           {31, QStringLiteral("31-Home switch")}};
    // The prefixes are decimal, as the database writes them.
    EXPECT_EQ(motorparam::CellValue(record, QStringLiteral("10-Mode switching 1")), 10);
    EXPECT_EQ(motorparam::CellValue(record, QStringLiteral("31-Home switch")), 31);
    // A cell that shows no option (a number the drive reported) stands for nothing.
    EXPECT_EQ(motorparam::CellValue(record, QStringLiteral("7")), std::nullopt);
    EXPECT_EQ(motorparam::CellValue(record, QStringLiteral("10-Other")), std::nullopt);
    EXPECT_EQ(motorparam::CellText(record, 31), QStringLiteral("31-Home switch"));
    // When no option has the value, CellText shows the bare number.
    EXPECT_EQ(motorparam::CellText(record, 7), QStringLiteral("7"));

    // A record without options reads a cell as a signed decimal number. The cell is not judged
    // against the range here, so -5 passes despite the minimum of 1.
    const CParamRecord number = TestParam("H0010", 1, 65535, 75);
    EXPECT_EQ(motorparam::CellValue(number, QStringLiteral("-5")), -5);
    EXPECT_EQ(motorparam::CellValue(number, QStringLiteral("abc")), std::nullopt);
}

TEST(MotorParamValues, ARegisterValueIsJudgedAsTheDriveReadsItBack)
{
    const CParamRecord signed16 = TestParam("H0010", -9999, 9999, 0, 16, 1);
    EXPECT_TRUE(motorparam::FitsRecord(signed16, -5));
    // 65531 is 65536 - 5, the 16-bit pattern of -5 on a signed record.
    EXPECT_TRUE(motorparam::FitsRecord(signed16, 65531));  // -5 as read raw
    EXPECT_FALSE(motorparam::FitsRecord(signed16, 10000));
    // 131067 does not fit in 16 bits, so it is refused even though its low 16 bits are again -5.
    EXPECT_FALSE(motorparam::FitsRecord(signed16, 65536 - 5 + 65536));
    const CParamRecord unsigned16 = TestParam("H0010", 1, 9000, 0);
    EXPECT_TRUE(motorparam::FitsRecord(unsigned16, 9000));
    EXPECT_FALSE(motorparam::FitsRecord(unsigned16, 0));
    EXPECT_FALSE(motorparam::FitsRecord(unsigned16, 70000));
    const CParamRecord wide = TestParam("H0028", 0, 1073741824, 0, 32);
    EXPECT_TRUE(motorparam::FitsRecord(wide, 1073741824));
    // The 32-bit record has minimum 0, so -1 is refused.
    EXPECT_FALSE(motorparam::FitsRecord(wide, -1));
}

}  // namespace
