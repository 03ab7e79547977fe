/*
 * Tests the profile module that reads and writes INI-style files of sections and keys. Lookups
 * ignore case, values are trimmed, unquoted and cut to a buffer size, and integers take leading
 * decimal or hexadecimal digits. Each test works in its own temporary folder through the
 * ProfileFile fixture: it writes exact bytes with Put and compares the file's bytes afterwards. A
 * write may change only the bytes of the line it touches, keeping each existing line's encoding
 * and line end. Line breaks, undecodable files and unusable paths are refused with the file left
 * as it was; reads see the current file at every call, and concurrent writers must lose no key.
 */
#include "platform/PrivateProfile.h"
#include "platform/TextEncoding.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gmock/gmock.h>

#include <memory>
#include <ostream>
#include <vector>

namespace {

// Each test gets a fresh QTemporaryDir, removed with the fixture, so files never carry over
// between tests.
class ProfileFile : public ::testing::Test {
protected:
    QString Path(const QString& name = QStringLiteral("test.ini")) const { return m_dir.filePath(name); }
    // Writes exactly the given bytes, replacing the file; a failed ASSERT only ends this helper,
    // not the calling test.
    void Put(const QByteArray& bytes, const QString& name = QStringLiteral("test.ini")) const
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // An absent or unreadable file reads as empty bytes.
    QByteArray Bytes(const QString& name = QStringLiteral("test.ini")) const
    {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

// ---- reading ---------------------------------------------------------------

const QByteArray kSample =
    "; settings written by hand\n"
    "[Setting]\n"
    "Language = ChineseS  \n"
    "  Spaced Key\t=  value with spaces \t\n"
    "Quoted=\"  quoted  \"\n"
    "Single='x'\n"
    "HalfQuoted=\"abc\n"
    "Empty=\n"
    "Equals=a=b\n"
    ";Commented=yes\n"
    "[Other]\n"
    "Other=1\n";

// One lookup: section, key, default, buffer size in characters, and the text expected back.
struct ReadRow {
    const char* name;
    const char* section;
    const char* key;
    const char* defaultValue;
    int buffer;
    const char* expected;
};

class ProfileRead : public ProfileFile, public ::testing::WithParamInterface<ReadRow> {};

// Each row reads the same sample, written fresh for that row.
TEST_P(ProfileRead, ReturnsValueAsTheSystemWould)
{
    Put(kSample);
    const ReadRow& r = GetParam();
    EXPECT_EQ(profile::GetString(QString::fromUtf8(r.section), QString::fromUtf8(r.key),
                                 QString::fromUtf8(r.defaultValue), r.buffer, Path()),
              QString::fromUtf8(r.expected));
}

// The buffer counts one place that holds no text, so size 4 gives 3 characters, size 3 gives 2
// characters of the default, and size 1 gives nothing. Keys match after trimming, without regard
// to case. An empty value comes back empty, not as the default, and only one matching pair of
// quotes is removed. A line starting with ';' is no key, and the default loses its trailing
// blanks.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileRead,
    ::testing::Values(
        ReadRow{"SectionAndKeyIgnoreCase", "SETTING", "language", "d", 260, "ChineseS"},
        ReadRow{"KeyAndValueTrimmed", "Setting", "spaced key", "d", 260, "value with spaces"},
        ReadRow{"OnePairOfQuotesRemoved", "Setting", "Quoted", "d", 260, "  quoted  "},
        ReadRow{"SingleQuotesRemoved", "Setting", "Single", "d", 260, "x"},
        ReadRow{"UnmatchedQuoteKept", "Setting", "HalfQuoted", "d", 260, "\"abc"},
        ReadRow{"EmptyValueIsNotTheDefault", "Setting", "Empty", "d", 260, ""},
        ReadRow{"ValueMayHoldEquals", "Setting", "Equals", "d", 260, "a=b"},
        ReadRow{"MissingKeyGivesDefault", "Setting", "Nothing", "dflt", 260, "dflt"},
        ReadRow{"CommentIsNoKey", "Setting", ";Commented", "dflt", 260, "dflt"},
        ReadRow{"KeyOfAnotherSectionMissing", "Setting", "Other", "dflt", 260, "dflt"},
        ReadRow{"MissingSectionGivesDefault", "Nowhere", "Language", "dflt", 260, "dflt"},
        ReadRow{"DefaultLosesTrailingBlanks", "Setting", "Nothing", "dflt  ", 260, "dflt"},
        ReadRow{"ValueCutToBuffer", "Setting", "Language", "d", 4, "Chi"},
        ReadRow{"DefaultCutToBuffer", "Setting", "Nothing", "abcdef", 3, "ab"},
        ReadRow{"BufferOfOneGivesNothing", "Setting", "Language", "d", 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileFile, MissingFileOrEmptyPathGivesDefault)
{
    // An absent file and an empty path both give the default, for strings and for integers.
    EXPECT_EQ(profile::GetString("Setting", "Language", "dflt", 260, Path("absent.ini")), "dflt");
    EXPECT_EQ(profile::GetString("Setting", "Language", "dflt", 260, QString()), "dflt");
    EXPECT_EQ(profile::GetInt("Setting", "Language", 7, Path("absent.ini")), 7);
    EXPECT_EQ(profile::GetInt("Setting", "Language", 7, QString()), 7);
}

TEST_F(ProfileFile, ByteOrderMarkAndWindowsLineEndsAreNotPartOfTheText)
{
    // Neither the byte order mark nor the CR of each CR LF may end up in the section name or the
    // value.
    Put("\xEF\xBB\xBF[Setting]\r\nLanguage=EnglishUS\r\n");
    EXPECT_EQ(profile::GetString("Setting", "Language", "d", 260, Path()), "EnglishUS");
}

TEST_F(ProfileFile, IntegersFromLeadingDecimalOrHexadecimalDigits)
{
    // Decimal reads take an optional sign, then digits up to the first other character: 12abc
    // gives 12 and a lone - gives 0; quotes around a value are removed first. A 0x or 0X prefix
    // switches to hexadecimal, with any sign before it: 0x0000FF is 255, -0x10 is -16, 0x1G stops
    // at G giving 1, and 0xFFFFFFFF wraps to -1 in 32 bits. 00x5 is read as the decimal 0 up to
    // the x.
    Put("[N]\na=12abc\nb=-5\nc=abc\nd=  7\ne=+3\nf=\"42\"\ng=\nh=-\n"
        "CH1 = 0x0000FF\nx1=0X1f\nx2=-0x10\nx3=0x\nx4=0xFFFFFFFF\nx5=0x1G\nx6=00x5\nx7=0xabcdef12\n");
    const struct {
        const char* key;
        int expected;
    } rows[] = {{"a", 12}, {"b", -5}, {"c", 0}, {"d", 7}, {"e", 3}, {"f", 42}, {"h", 0},
                {"g", 99},  // an empty value reads as missing
                {"missing", 99},
                // A hand-edited colour, as the system's integer read takes it.
                {"CH1", 255}, {"x1", 31}, {"x2", -16}, {"x3", 0}, {"x4", -1}, {"x5", 1},
                {"x6", 0},  // "0" then a letter: the decimal 0
                {"x7", int(0xabcdef12u)}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        // Section n finds [N], since section names ignore case.
        EXPECT_EQ(profile::GetInt("n", row.key, 99, Path()), row.expected);
    }
}

// ---- files in other encodings ----------------------------------------------

// GBK bytes of the texts the rows use, as a Chinese Windows writes them.
const QByteArray kGbkSpeedFeedback = "\xCB\xD9\xB6\xC8\xB7\xB4\xC0\xA1";  // 速度反馈
const QByteArray kGbkPosition = "\xCE\xBB\xD6\xC3";                          // 位置
const QByteArray kGbkComment = "\xD7\xA2\xCA\xCD";                           // 注释
const QByteArray kGbkTorque = "\xD7\xAA\xBE\xD8";                            // 转矩

// A text in UTF-16 with its byte order mark, as Notepad saves "Unicode".
QByteArray Utf16(const QString& text, bool bigEndian = false)
{
    // Starts with the byte order mark, FE FF for big-endian or FF FE for little-endian, then
    // writes each UTF-16 code unit in that byte order. A character outside the basic plane
    // therefore goes out as its two surrogates.
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
    }
    return bytes;
}

// One file before and after writing key of section S. The before file always holds key A with the
// text checked at every step.
struct EncodingRow {
    const char* name;
    QByteArray before;
    const char* key;  // of section S
    QString value;
    QByteArray after;
};

void PrintTo(const EncodingRow& row, std::ostream* os)
{
    *os << row.name;
}

class ProfileEncodings : public ProfileFile, public ::testing::WithParamInterface<EncodingRow> {};

// A write changes the bytes of its own line and no other; the line is in the
// file's encoding, and every key reads back as it was meant.
TEST_P(ProfileEncodings, WriteChangesOnlyItsLineAndEveryKeyReadsAsMeant)
{
    // The write must produce exactly row.after, byte for byte; the later read with lower-case s
    // shows the section still matches without case.
    const EncodingRow& row = GetParam();
    Put(row.before);
    EXPECT_EQ(profile::GetString("S", "A", "", 260, Path()), QStringLiteral("速度反馈")) << "before the write";
    ASSERT_TRUE(profile::WriteString("S", row.key, row.value, Path()));
    EXPECT_EQ(Bytes(), row.after);
    EXPECT_EQ(profile::GetString("S", "A", "", 260, Path()), QStringLiteral("速度反馈"));
    EXPECT_EQ(profile::GetString("s", row.key, "", 260, Path()), row.value);
    // ReadAll stores section and key names in lower case, as the lookups of s and a show, and must
    // decode the same mix of encodings as GetString.
    QHash<QString, profile::Entries> all;
    ASSERT_TRUE(profile::ReadAll(Path(), &all));
    EXPECT_EQ(all.value(QStringLiteral("s")).value(QStringLiteral("a")), QStringLiteral("速度反馈"));
}

// A rewritten line keeps the encoding it had. A new line goes into the code page when the whole
// file is in it, but into UTF-8 when the file mixes UTF-8 with code-page lines or when the code
// page cannot hold the text. UTF-16 files stay UTF-16 in their own byte order and line ends.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileEncodings,
    ::testing::Values(
        // A file from a Chinese Windows stays in its code page.
        EncodingRow{"GbkFileTakesANewKeyInGbk", "[S]\nA=" + kGbkSpeedFeedback + "\n; " + kGbkComment + "\n", "B",
                    QStringLiteral("位置"),
                    "[S]\nA=" + kGbkSpeedFeedback + "\nB=" + kGbkPosition + "\n; " + kGbkComment + "\n"},
        // The program's UTF-8 file with a line the old program added in GBK.
        EncodingRow{"Utf8FileWithAGbkLineKeepsThatLine",
                    "[S]\nA=\xE9\x80\x9F\xE5\xBA\xA6\xE5\x8F\x8D\xE9\xA6\x88\nB=" + kGbkPosition + "\nC=1\n", "C",
                    QStringLiteral("2"),
                    "[S]\nA=\xE9\x80\x9F\xE5\xBA\xA6\xE5\x8F\x8D\xE9\xA6\x88\nB=" + kGbkPosition + "\nC=2\n"},
        EncodingRow{"GbkLineOfAUtf8FileStaysGbk",
                    "[S]\nA=\xE9\x80\x9F\xE5\xBA\xA6\xE5\x8F\x8D\xE9\xA6\x88\nB=" + kGbkPosition + "\n", "B",
                    QStringLiteral("转矩"),
                    "[S]\nA=\xE9\x80\x9F\xE5\xBA\xA6\xE5\x8F\x8D\xE9\xA6\x88\nB=" + kGbkTorque + "\n"},
        EncodingRow{"NewKeyOfAMixedFileIsUtf8",
                    "[S]\nA=\xE9\x80\x9F\xE5\xBA\xA6\xE5\x8F\x8D\xE9\xA6\x88\nB=" + kGbkPosition + "\n", "D",
                    QStringLiteral("位置"),
                    "[S]\nA=\xE9\x80\x9F\xE5\xBA\xA6\xE5\x8F\x8D\xE9\xA6\x88\nB=" + kGbkPosition
                        + "\nD=\xE4\xBD\x8D\xE7\xBD\xAE\n"},
        // GBK has no place for this letter: the line is written in UTF-8.
        EncodingRow{"TextTheCodePageLacksIsWrittenInUtf8", "[S]\nA=" + kGbkSpeedFeedback + "\n", "B",
                    QStringLiteral("\U0001F600"), "[S]\nA=" + kGbkSpeedFeedback + "\nB=\xF0\x9F\x98\x80\n"},
        // The euro sign of a Chinese Windows is the one byte 0x80, and stays it.
        EncodingRow{"GbkFileWithTheEuroSignIsWrittenInGbk", "[S]\nA=" + kGbkSpeedFeedback + "\nP=\x80" "5\n", "P",
                    QStringLiteral("€6"), "[S]\nA=" + kGbkSpeedFeedback + "\nP=\x80" "6\n"},
        // Lines that end in a lone CR: the UTF-8 lines of such a file show UTF-8.
        EncodingRow{"MixedFileWithLoneCrLineEnds",
                    "[S]\rA=\xE9\x80\x9F\xE5\xBA\xA6\xE5\x8F\x8D\xE9\xA6\x88\rB=" + kGbkPosition + "\rU=\xC2\xB0\x43\r", "U",
                    QStringLiteral("°F"),
                    "[S]\rA=\xE9\x80\x9F\xE5\xBA\xA6\xE5\x8F\x8D\xE9\xA6\x88\rB=" + kGbkPosition + "\rU=\xC2\xB0\x46\r"},
        EncodingRow{"Utf16LittleEndian", Utf16(QStringLiteral("[S]\r\nA=速度反馈\r\nB=1\r\n")), "B", QStringLiteral("2"),
                    Utf16(QStringLiteral("[S]\r\nA=速度反馈\r\nB=2\r\n"))},
        EncodingRow{"Utf16BigEndian", Utf16(QStringLiteral("[S]\nA=速度反馈\n"), true), "New", QStringLiteral("位置"),
                    Utf16(QStringLiteral("[S]\nA=速度反馈\nNew=位置\n"), true)}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that is not wholly text in an encoding it may have is read as far as
// it goes, and never rewritten: what was not read would be lost.
TEST_F(ProfileFile, FileThatCannotBeDecodedIsNeverRewritten)
{
    // Each row leaves part of the file unreadable in every encoding it might have: a byte that
    // fits none, a multi-byte character cut at the end, UTF-16 with no mark to recognise it, or
    // UTF-16 with a lone trailing byte.
    const struct {
        const char* name;
        QByteArray bytes;
    } rows[] = {
        {"stray byte in a comment", "[S]\nA=1\n; \xFF\x80 stray\n"},
        {"GBK character cut off", "[S]\nA=1\nB=\xCE\n"},
        {"UTF-16 without its byte order mark", QByteArray("[\0S\0]\0\n\0A\0=\0001\0\n\0", 16)},
        {"UTF-16 of an odd length", Utf16(QStringLiteral("[S]\nA=1\n")) + "x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Put(row.bytes);
        // Changing an existing key and adding a new one are both refused, and the bytes must be
        // unchanged after each row.
        EXPECT_FALSE(profile::WriteString("S", "A", "2", Path()));
        EXPECT_FALSE(profile::WriteString("S", "New", "v", Path()));
        EXPECT_EQ(Bytes(), row.bytes);
    }
    // Reading needs no decision: the readable keys read.
    Put("[S]\nA=1\n; \xFF stray\n");
    // Key A, which comes before the stray byte, still reads 1.
    EXPECT_EQ(profile::GetInt("S", "A", 0, Path()), 1);
}

// A Traditional Chinese Windows writes Big5: such a file reads and stays Big5.
TEST_F(ProfileFile, Big5FileOfATraditionalInstallation)
{
    // Sets the text code page to Big5 for this test only and back to Gb18030 when the scope ends,
    // even when an ASSERT returns early, so later tests run with Gb18030.
    struct CodePage {
        CodePage() { textenc::SetCodePage(textenc::Encoding::Big5); }
        ~CodePage() { textenc::SetCodePage(textenc::Encoding::Gb18030); }
    } big5;
    // With Big5 set, the two-byte pairs read as the text in the comment, and the new key's value
    // is written as Big5 bytes.
    Put("[S]\nA=\xA4\xA4\xA4\xE5\n");  // 中文
    EXPECT_EQ(profile::GetString("S", "A", "", 260, Path()), QStringLiteral("中文"));
    ASSERT_TRUE(profile::WriteString("S", "B", QStringLiteral("參數"), Path()));
    EXPECT_EQ(Bytes(), "[S]\nA=\xA4\xA4\xA4\xE5\nB=\xB0\xD1\xBC\xC6\n");
}

// ---- writing ---------------------------------------------------------------

TEST_F(ProfileFile, WriteCreatesFileWithSectionAndKey)
{
    // A new file gets the section header and the key, each ending in a line feed, with no byte
    // order mark.
    ASSERT_TRUE(profile::WriteString("SerialPort", "ComNum", "3", Path()));
    EXPECT_EQ(Bytes(), "[SerialPort]\nComNum=3\n");
}

TEST_F(ProfileFile, WriteAddsKeyAfterSectionEntriesAndKeepsEveryOtherLine)
{
    Put("; head\r\n[A]\r\nx=1\r\n; about y\r\ny = 2\r\n\r\n[B]\r\nz=3\r\n");
    // Section a finds [A]. The new key goes right after the section's last key y, before the blank
    // line, and takes the CR LF of the lines around it; comments and spacing elsewhere stay byte
    // for byte.
    ASSERT_TRUE(profile::WriteString("a", "New", "v", Path()));
    EXPECT_EQ(Bytes(), "; head\r\n[A]\r\nx=1\r\n; about y\r\ny = 2\r\nNew=v\r\n\r\n[B]\r\nz=3\r\n");
}

TEST_F(ProfileFile, WriteReplacesOnlyTheValueOfAnExistingKey)
{
    Put("[A]\n  Key = old ; not a comment\nother=1\n");
    // Only the value part is replaced: the leading spaces, the spelling Key and the spaces around
    // = all stay. The whole rest of the line, including "; not a comment", was the old value.
    ASSERT_TRUE(profile::WriteString("a", "KEY", "new", Path()));
    EXPECT_EQ(Bytes(), "[A]\n  Key = new\nother=1\n");
}

TEST_F(ProfileFile, WriteAppendsMissingSection)
{
    Put("[A]\nx=1");  // no final line end
    // Because the file has no final line end, one is added before the blank line and the new
    // section; a later key for A goes after x=1, ahead of that blank line.
    ASSERT_TRUE(profile::WriteString("B", "y", "2", Path()));
    EXPECT_EQ(Bytes(), "[A]\nx=1\n\n[B]\ny=2\n");
    ASSERT_TRUE(profile::WriteString("A", "w", "0", Path()));
    EXPECT_EQ(Bytes(), "[A]\nx=1\nw=0\n\n[B]\ny=2\n");
}

TEST_F(ProfileFile, WriteToEmptySectionAtEndOfFile)
{
    Put("[A]");
    // A section header at the very end with no line end still gets the key on a new line.
    ASSERT_TRUE(profile::WriteString("A", "k", "v", Path()));
    EXPECT_EQ(Bytes(), "[A]\nk=v\n");
}

// Each write on a file of each line-end style: a changed value, a new key in
// a section, a new section. Every line keeps its own line end.
struct LineEndRow {
    const char* name;
    QByteArray before;
    QByteArray after;
};

void PrintTo(const LineEndRow& row, std::ostream* os)
{
    *os << row.name;
}

class ProfileLineEnds : public ProfileFile, public ::testing::WithParamInterface<LineEndRow> {};

TEST_P(ProfileLineEnds, WritesKeepEveryKeyWhateverTheLineEnds)
{
    // Three writes follow: a changed value, a new key in A, and a new section C. Afterwards every
    // key, the untouched y included, must read back.
    Put(GetParam().before);
    ASSERT_TRUE(profile::WriteString("A", "x", "9", Path()));
    ASSERT_TRUE(profile::WriteString("A", "New", "v", Path()));
    ASSERT_TRUE(profile::WriteString("C", "k", "w", Path()));
    EXPECT_EQ(Bytes(), GetParam().after);
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } expected[] = {{"A", "x", "9"}, {"A", "y", "2"}, {"A", "New", "v"}, {"C", "k", "w"}};
    for (const auto& e : expected)
        EXPECT_EQ(profile::GetString(e.section, e.key, "<missing>", 260, Path()), e.value) << e.key;
}

// Rewritten lines keep their own ending, and new lines take the file's first line end. In
// LastLineEndsInLoneCr that is LF, so New gets LF while y keeps its CR; in CrThenLfLines it is CR,
// so New and C get CR while y keeps CR LF. A new section is preceded by a blank line in the same
// style.
INSTANTIATE_TEST_SUITE_P(
    Styles, ProfileLineEnds,
    ::testing::Values(
        LineEndRow{"Lf", "[A]\nx=1\ny=2\n[B]\nz=3\n", "[A]\nx=9\ny=2\nNew=v\n[B]\nz=3\n\n[C]\nk=w\n"},
        LineEndRow{"CrLf", "[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n",
                   "[A]\r\nx=9\r\ny=2\r\nNew=v\r\n[B]\r\nz=3\r\n\r\n[C]\r\nk=w\r\n"},
        LineEndRow{"Cr", "[A]\rx=1\ry=2\r[B]\rz=3\r", "[A]\rx=9\ry=2\rNew=v\r[B]\rz=3\r\r[C]\rk=w\r"},
        LineEndRow{"LastLineEndsInLoneCr", "[A]\nx=1\ny=2\r", "[A]\nx=9\ny=2\rNew=v\n\n[C]\nk=w\n"},
        LineEndRow{"CrThenLfLines", "[A]\rx=1\ny=2\r\n", "[A]\rx=9\ny=2\r\nNew=v\r\r[C]\rk=w\r"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileFile, LineBreakInAValueOrNameIsRefusedAndTheFileKept)
{
    const QByteArray before = "[Path]\nRecipePath=/home/user\n";
    Put(before);
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } rows[] = {{"Path", "RecipePath", "/home/a\nb"},  {"Path", "RecipePath", "/home/a\rb"},
                {"Path", "RecipePath", "/home/a\r\n[Path]"}, {"Path", "New", "ends in a line feed\n"},
                {"Path", "Ke\ny", "v"},                  {"Pa\rth", "k", "v"}};
    // A line break in a value, key or section name would split the line and could start a new one,
    // like the [Path] in the third value. Every such write must fail and leave the file's bytes as
    // they were.
    for (const auto& row : rows) {
        EXPECT_FALSE(profile::WriteString(row.section, row.key, row.value, Path())) << row.value;
        EXPECT_EQ(Bytes(), before);
    }
}

TEST_F(ProfileFile, EmptyPathOrMissingFolderIsNeverWritten)
{
    // Neither write may create the file or the missing folders, so the temporary folder stays
    // empty.
    EXPECT_FALSE(profile::WriteString("A", "k", "v", QString()));
    EXPECT_FALSE(profile::WriteString("A", "k", "v", Path("no/such/folder/x.ini")));
    EXPECT_THAT(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), ::testing::IsEmpty());
}

TEST_F(ProfileFile, ChangeByAnotherWriterIsSeenAtOnce)
{
    // Each read sees the file as it is now, so a value changed by another writer in between reads
    // at once.
    Put("[A]\nk=1\n");
    EXPECT_EQ(profile::GetString("A", "k", "", 260, Path()), "1");
    Put("[A]\nk=2\n");
    EXPECT_EQ(profile::GetString("A", "k", "", 260, Path()), "2");
    ASSERT_TRUE(profile::WriteString("A", "k", "3", Path()));
    EXPECT_EQ(profile::GetInt("A", "k", 0, Path()), 3);
}

TEST_F(ProfileFile, ChineseValueRoundTripsAsUtf8)
{
    // The section and the value are non-ASCII; the new file is written in UTF-8, and the key still
    // matches in another case.
    const QString value = QStringLiteral("伺服驱动器 参数");
    ASSERT_TRUE(profile::WriteString(QStringLiteral("字符串"), "Text", value, Path()));
    EXPECT_EQ(profile::GetString(QStringLiteral("字符串"), "text", "", 260, Path()), value);
    EXPECT_TRUE(Bytes().contains(value.toUtf8()));
}

TEST_F(ProfileFile, ConcurrentWritersLoseNoKey)
{
    // 4 threads write 25 keys each into one section of one file, 100 keys in all. Once every
    // thread has finished, each key must read back its number, so no overlapping write may drop
    // another's key.
    constexpr int kThreads = 4;
    constexpr int kKeys = 25;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The lambda captures t by value, so each thread keeps its own number as the loop moves
        // on. WriteString's result is not checked inside the threads; only the final reads are.
        threads.emplace_back(QThread::create([this, t] {
            for (int k = 0; k < kKeys; ++k)
                profile::WriteString("S", QStringLiteral("k%1_%2").arg(t).arg(k), QString::number(k), Path());
        }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        thread->wait();
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeys; ++k)
            ASSERT_EQ(profile::GetInt("S", QStringLiteral("k%1_%2").arg(t).arg(k), -1, Path()), k) << t << "/" << k;
    }
}

}  // namespace
