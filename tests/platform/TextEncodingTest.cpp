// How the bytes of a text file become text: UTF-8 when they are valid UTF-8,
// UTF-16 after its byte order mark, otherwise line by line UTF-8 or the code
// page of a Chinese Windows (GB18030, or Big5 on a Traditional one).
#include "platform/TextEncoding.h"

#include <gmock/gmock.h>
#include <ostream>

namespace {

struct DecodeRow {
    const char* name;
    QByteArray bytes;
    textenc::Encoding encoding;
    QString text;
};

void PrintTo(const DecodeRow& row, std::ostream* os)
{
    *os << row.name;
}

class TextEncodingTable : public ::testing::TestWithParam<DecodeRow> {};

TEST_P(TextEncodingTable, FileBytesBecomeTheTextTheyWereWrittenAs)
{
    const DecodeRow& row = GetParam();
    EXPECT_EQ(textenc::Detect(row.bytes), row.encoding);
    EXPECT_EQ(textenc::Decode(row.bytes), row.text);
    EXPECT_EQ(QString::fromUtf8(textenc::ToUtf8(row.bytes)).remove(QChar(0xFEFF)), row.text);
}

using textenc::Encoding;

INSTANTIATE_TEST_SUITE_P(
    Table, TextEncodingTable,
    ::testing::Values(
        DecodeRow{"Ascii", "CH1,Speed\r\n", Encoding::Utf8, QStringLiteral("CH1,Speed\r\n")},
        DecodeRow{"Utf8", "\xE9\x80\x9F\xE5\xBA\xA6", Encoding::Utf8, QStringLiteral("速度")},
        DecodeRow{"Utf8ByteOrderMarkDropped", "\xEF\xBB\xBF\xE9\x80\x9F", Encoding::Utf8, QStringLiteral("速")},
        DecodeRow{"Gbk", "\xCB\xD9\xB6\xC8,1", Encoding::Gb18030, QStringLiteral("速度,1")},
        // Four-byte GB18030 (beyond GBK): U+00DF.
        DecodeRow{"Gb18030FourBytes", "\x81\x30\x89\x38", Encoding::Gb18030, QStringLiteral("ß")},
        // A UTF-8 sequence cut off at the end is no valid UTF-8: GBK "中" ends the file.
        DecodeRow{"CutSequenceAtTheEnd", "a\xD6\xD0", Encoding::Gb18030, QStringLiteral("a中")},
        // A Simplified Chinese Windows writes the euro sign as the one byte 0x80;
        // after a lead byte 0x80 is the second byte of a character ("亐", 81 80).
        DecodeRow{"GbkEuroSign", "\x80" "5,\xCB\xD9", Encoding::Gb18030, QStringLiteral("€5,速")},
        DecodeRow{"GbkEuroAfterALeadByte", "\x81\x80\x80", Encoding::Gb18030, QStringLiteral("亐€")},
        DecodeRow{"Empty", "", Encoding::Utf8, QString()}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that is not UTF-8 as a whole is read line by line: lines the old
// program or an editor added in GBK to a UTF-8 file, and the UTF-8 lines
// around them, each read as written. A short GBK line can happen to be valid
// UTF-8 ("贸" is C3 B3, UTF-8 "ó"): a line of two-byte UTF-8 characters is
// UTF-8 only in a file whose other lines show UTF-8.
TEST(TextEncoding, FileThatMixesIsReadLineByLine)
{
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } rows[] = {
        {"UTF-8 lines and a GBK line", "CH1=\xE9\x80\x9F\xE5\xBA\xA6\r\nCH2=\xCE\xBB\xD6\xC3\r\n",
         QStringLiteral("CH1=速度\r\nCH2=位置\r\n")},
        {"GBK after a UTF-8 byte order mark", "\xEF\xBB\xBF\xE9\x80\x9F\n\xCB\xD9\n", QStringLiteral("速\n速\n")},
        {"two-byte UTF-8 in a file that shows UTF-8",
         "Unit=\xC2\xB0\x43\n\xE9\x80\x9F\n\xCE\xBB\xD6\xC3\n", QStringLiteral("Unit=°C\n速\n位置\n")},
        {"GBK that happens to be valid UTF-8", "\xC3\xB3\n\xCB\xD9\xB6\xC8\n", QStringLiteral("贸\n速度\n")},
        // Lines that end in a lone CR are lines too.
        {"lines ending in a lone CR", "CH1=\xE9\x80\x9F\xE5\xBA\xA6\rCH2=\xCE\xBB\xD6\xC3\rU=\xC2\xB0\x43\r",
         QStringLiteral("CH1=速度\rCH2=位置\rU=°C\r")},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(textenc::Decode(row.bytes), row.text) << row.name;
        EXPECT_EQ(QString::fromUtf8(textenc::ToUtf8(row.bytes)), row.text) << row.name;
    }
    EXPECT_EQ(textenc::Decode(QByteArray("\xC3\xB3"), textenc::Encoding::Gb18030), QStringLiteral("贸"));
}

// Notepad's "Unicode": UTF-16 after its byte order mark, either byte order.
TEST(TextEncoding, Utf16WithItsByteOrderMark)
{
    EXPECT_EQ(textenc::Decode(QByteArray("\xFF\xFE\x1F\x90\xA6\x5E\n\x00", 8)), QStringLiteral("速度\n"));
    EXPECT_EQ(textenc::Decode(QByteArray("\xFE\xFF\x90\x1F\x00\x31", 6)), QStringLiteral("速1"));
    EXPECT_EQ(textenc::ToUtf8(QByteArray("\xFF\xFE\x31\x00", 4)), QByteArray("1"));
}

// A Traditional Chinese Windows writes Big5.
TEST(TextEncoding, CodePageOfATraditionalInstallationIsBig5)
{
    textenc::SetCodePage(textenc::Encoding::Big5);
    const QString text = textenc::Decode(QByteArray("\xA4\xA4\xA4\xE5,1\n"));
    const QByteArray date = textenc::CodePageBytes(QStringLiteral("2024年05月06日12:34:56"));
    textenc::SetCodePage(textenc::Encoding::Gb18030);
    EXPECT_EQ(text, QStringLiteral("中文,1\n"));
    EXPECT_EQ(date.size(), 22);
}

}  // namespace
