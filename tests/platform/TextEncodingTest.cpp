// How the bytes of a text file become text: UTF-8 when they are valid UTF-8,
// otherwise GB18030 (the code page of a Chinese Windows).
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
        DecodeRow{"Empty", "", Encoding::Utf8, QString()}),
    [](const auto& info) { return std::string(info.param.name); });

// A file is taken as a whole: one GBK character may happen to be valid UTF-8
// ("贸" is C3 B3, which UTF-8 reads as "ó"), a whole text of them is not.
TEST(TextEncoding, EncodingIsChosenForTheWholeFile)
{
    const QByteArray gbk = "\xC3\xB3\n\xCB\xD9\xB6\xC8\n";  // 贸, 速度
    EXPECT_EQ(textenc::Decode(gbk), QStringLiteral("贸\n速度\n"));
    EXPECT_EQ(textenc::Decode(QByteArray("\xC3\xB3"), textenc::Encoding::Gb18030), QStringLiteral("贸"));
}

}  // namespace
