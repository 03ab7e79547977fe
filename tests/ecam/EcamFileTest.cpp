// The .ecam file: its exact bytes, and a reader that takes what other line
// ends and odd types leave, but refuses more points than a cam holds and
// every value that is not wholly a number.
#include "ecam/EcamFile.h"

#include "tests/support/EnglishProgramSuite.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>
#include <QStringEncoder>
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>

namespace {

using ::testing::ElementsAre;

ecamfile::HeaderFormats Formats()
{
    ecamfile::HeaderFormats f;
    f.version = QStringLiteral("Version,%s\r\n");
    f.date = QStringLiteral("Saved,%s\r\n");
    f.masterLength = QStringLiteral("Master length,%s\r\n");
    f.unit = QStringLiteral("Unit,%s\r\n");
    f.slavePuu = QStringLiteral("Slave,%s\r\n");
    f.masterPuu = QStringLiteral("Master,%s\r\n");
    f.pointCount = QStringLiteral("Points,%d\r\n");
    return f;
}

ecamfile::EcamDocument Document(std::vector<CamKeyPoint> points)
{
    ecamfile::EcamDocument doc;
    doc.masterLength = QStringLiteral("1000");
    doc.unit = QStringLiteral("mm");
    doc.slavePulses = QStringLiteral("10000");
    doc.slaveUnits = QStringLiteral("5");
    doc.masterPulses = QStringLiteral("131072");
    doc.masterUnits = QStringLiteral("10");
    doc.points = std::move(points);
    return doc;
}

QByteArray WriteToBytes(const ecamfile::EcamDocument& doc)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(ecamfile::Write(buffer, Formats(), QStringLiteral("3.1.2.715"), QStringLiteral("2024-05-19 10:00:00"),
                                doc));
    return buffer.data();
}

ecamfile::ReadResult ReadBytes(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ecamfile::Read(buffer);
}

TEST(EcamFile, TwoPointCamHasTheExactLayout)
{
    const QByteArray bytes = WriteToBytes(Document({{0, 0, 0, kCamQuintic}, {1000, 0, 0, kCamQuintic}}));
    EXPECT_EQ(bytes,
              "Version,3.1.2.715\r\n"
              "Saved,2024-05-19 10:00:00\r\n"
              "Master length,1000\r\n"
              "Unit,mm\r\n"
              "Slave,10000/5\r\n"
              "Master,131072/10\r\n"
              "Points,2\r\n"
              "           M,\t            S,\t            V,\t            T\t\r\n"
              "    0.000000,\t     0.000000,\t     0.000000,\t            1\t\r\n"
              " 1000.000000,\t     0.000000,\t     0.000000,\t            1\t\r\n");
}

TEST(EcamFile, RoundTripKeepsPointsAndTexts)
{
    const std::vector<CamKeyPoint> points{
        {0, 0, 0, kCamQuintic}, {250.125, -12.5, 0.75, kCamLinear}, {1000, 300.000001, -2.25, kCamQuintic}};
    const ecamfile::ReadResult read = ReadBytes(WriteToBytes(Document(points)));
    ASSERT_EQ(read.status, ecamfile::ReadResult::Status::Ok);
    EXPECT_EQ(read.document.points, points);
    EXPECT_EQ(read.document.masterLength, QStringLiteral("1000"));
    EXPECT_EQ(read.document.unit, QStringLiteral("mm"));
    EXPECT_EQ(read.document.slavePulses, QStringLiteral("10000"));
    EXPECT_EQ(read.document.slaveUnits, QStringLiteral("5"));
    EXPECT_EQ(read.document.masterPulses, QStringLiteral("131072"));
    EXPECT_EQ(read.document.masterUnits, QStringLiteral("10"));
}

// A cam saved on a Chinese Windows carries its labels and unit in GBK.
TEST(EcamFile, FileInTheChineseCodePageReadsAsMeant)
{
    ecamfile::EcamDocument doc = Document({{0, 0, 0, 1}, {10, 5, 0.5, 0}});
    doc.unit = QStringLiteral("毫米");
    const QString text = QString::fromUtf8(WriteToBytes(doc)).replace(QStringLiteral("Unit"), QStringLiteral("单位"));
    QStringEncoder gbk("GBK");
    const ecamfile::ReadResult read = ReadBytes(gbk.encode(text));
    ASSERT_EQ(read.status, ecamfile::ReadResult::Status::Ok);
    EXPECT_EQ(read.document.unit, QStringLiteral("毫米"));
    EXPECT_EQ(read.document.points, doc.points);
}

TEST(EcamFile, LineEndsOfEveryKindReadAlike)
{
    QByteArray crlf = WriteToBytes(Document({{0, 0, 0, 1}, {10, 5, 0.5, 0}}));
    QByteArray lf = crlf;
    lf.replace("\r\n", "\n");
    QByteArray crcrlf = crlf;
    crcrlf.replace("\r\n", "\r\r\n");  // as a text-mode writer on another system leaves it
    const ecamfile::ReadResult expected = ReadBytes(crlf);
    for (const QByteArray& bytes : {lf, crcrlf}) {
        const ecamfile::ReadResult read = ReadBytes(bytes);
        EXPECT_EQ(read.document.points, expected.document.points);
        EXPECT_EQ(read.document.unit, QStringLiteral("mm"));
        EXPECT_EQ(read.document.masterUnits, QStringLiteral("10"));
    }
}

TEST(EcamFile, ReaderIgnoresLabelsAndTakesWhatTheFieldsHold)
{
    const QByteArray bytes =
        "anything\n"
        "whatever\n"
        "Länge, 2500 , ignored\n"
        "单位,  m \n"
        "s, 1073741824/30000 \n"
        "m,/\n"
        "n,3\n"
        "header\n"
        "1, 2, 3, 7\n"
        " -0.5 , 4.5,.25, 0\n"
        "10, 20, 30, 1";
    const ecamfile::ReadResult read = ReadBytes(bytes);
    ASSERT_EQ(read.status, ecamfile::ReadResult::Status::Ok);
    const ecamfile::EcamDocument& doc = read.document;
    EXPECT_EQ(doc.masterLength, QStringLiteral("2500"));
    EXPECT_EQ(doc.unit, QStringLiteral("m"));
    EXPECT_EQ(doc.slavePulses, QStringLiteral("1073741824"));  // the most the drive takes
    EXPECT_EQ(doc.slaveUnits, QStringLiteral("30000"));
    EXPECT_EQ(doc.masterPulses, QString());  // "/": the designer's edits were empty
    EXPECT_EQ(doc.masterUnits, QString());
    // Type 7 reads as linear; blanks around a field do not matter; the last row needs no line end.
    EXPECT_THAT(doc.points, ElementsAre(CamKeyPoint{1, 2, 3, kCamLinear}, CamKeyPoint{-0.5, 4.5, 0.25, kCamLinear},
                                        CamKeyPoint{10, 20, 30, kCamQuintic}));
}

TEST(EcamFile, CountBeyondACamIsRefused)
{
    const struct {
        const char* count;
        ecamfile::ReadResult::Status status;
    } rows[] = {
        {"272", ecamfile::ReadResult::Status::Ok},
        {"273", ecamfile::ReadResult::Status::CountRefused},
        {"2000000000", ecamfile::ReadResult::Status::CountRefused},
        {"-1", ecamfile::ReadResult::Status::CountRefused},
        {"0", ecamfile::ReadResult::Status::Ok},
    };
    for (const auto& row : rows) {
        QByteArray bytes = QByteArray("v\nd\nl,1000\nu,mm\ns,1/1\nm,1/1\nn,") + row.count + "\nh\n";
        if (row.status == ecamfile::ReadResult::Status::Ok)
            for (int i = 0; i < QByteArray(row.count).toInt(); ++i)
                bytes += QByteArray::number(i) + ", 0, 0, 1\n";
        const ecamfile::ReadResult read = ReadBytes(bytes);
        EXPECT_EQ(read.status, row.status) << row.count;
        EXPECT_EQ(read.declaredCount, QByteArray(row.count).toInt()) << row.count;
        if (row.status != ecamfile::ReadResult::Status::Ok) {
            EXPECT_TRUE(read.document.points.empty());
        }
    }
}

// A file whose PUU lines hold the given fields, and no points.
QByteArray Puu(const char* slave, const char* master)
{
    return QByteArray("v\nd\nl,1000\nu,mm\ns,") + slave + "\nm," + master + "\nn,0\nh\n";
}

// What is no cam file, or not a whole one, is refused at the first line that
// is missing or holds no cam data, and nothing of it is taken.
TEST(EcamFile, DamagedFilesAreRefusedAtTheirLine)
{
    const QByteArray header = "v\nd\nl,1000\nu,mm\ns,1/1\nm,1/1\n";
    const struct {
        const char* name;
        QByteArray bytes;
        int line;
    } rows[] = {
        {"empty", QByteArray(), 1},
        {"one endless line", QByteArray(64 << 10, 'x'), 1},  // no line of a cam file is that long
        {"a unit line longer than any", "v\nd\nl,1000\nu," + QByteArray(5000, 'm') + "\ns,1/1\nm,1/1\nn,0\nh\n", 4},
        {"a row after the last announced", header + "n,1\nh\n0, 0, 0, 1\n1, 0, 0, 1\n", 10},
        {"text after the rows and a blank line", header + "n,1\nh\n0, 0, 0, 1\n\nmore\n", 11},
        {"a header cut after five lines", "v\nd\nl,1000\nu,mm\ns,1/1\n", 6},
        {"no column header", header + "n,0\n", 8},
        {"a count that is no number", header + "n,many\nh\n", 7},
        {"a count with a letter after it", header + "n,2x\nh\n0, 0, 0, 1\n1, 0, 0, 1\n", 7},
        {"a master length that is no number", "v\nd\nl,abc\nu,mm\ns,1/1\nm,1/1\nn,0\nh\n", 3},
        {"a master length with a letter O", "v\nd\nl,1OOO\nu,mm\ns,1/1\nm,1/1\nn,0\nh\n", 3},
        {"a master length the designer does not take", "v\nd\nl,5\nu,mm\ns,1/1\nm,1/1\nn,0\nh\n", 3},
        {"a field with a letter O", header + "n,2\nh\n0, 0, 0, 1\n1OO.000000, 4.5, 0, 0\n", 10},
        {"a field beyond the doubles", header + "n,1\nh\n0, 1e400, 0, 1\n", 9},
        {"a number with letters after it", header + "n,1\nh\n0, 0, 2.5rpm, 1\n", 9},
        {"a type that is not whole", header + "n,1\nh\n0, 0, 0, 1.5\n", 9},
        {"a missing point row", header + "n,2\nh\n0, 0, 0, 1\n", 10},
        {"a row with letters", header + "n,2\nh\n0, 0, 0, 1\nx, 4.5, 0, 0\n", 10},
        {"a row with a field missing", header + "n,1\nh\n0, 0, 1\n", 9},
        {"a NUL byte (binary)", header + QByteArray("n,1\nh\n0, 0\0, 0, 1\n", 18), 9},
        // A PUU line holds "pulses/units", pulses 1 to 2^30 and units 1 to 30000, or "/".
        {"PUU texts that are no numbers", Puu("abc/x", "1/1"), 5},
        {"a PUU unit that is no number", Puu("1/1", "10/x"), 6},
        {"an empty PUU", Puu("", "1/1"), 5},
        {"a PUU without its slash", Puu("131072", "1/1"), 5},
        {"PUU pulses without units", Puu("1/1", "10000/"), 6},
        {"PUU units without pulses", Puu("/10", "1/1"), 5},
        {"a PUU of 0 pulses", Puu("0/10", "1/1"), 5},
        {"PUU pulses beyond 2^30", Puu("1073741825/1", "1/1"), 5},
        {"PUU units beyond 30000", Puu("1/1", "1/30001"), 6},
        {"negative PUU pulses", Puu("-5/1", "1/1"), 5},
        {"a PUU with a second slash", Puu("1/1", "/7/8"), 6},
        {"PUU pulses with letters after them", Puu("12abc/1", "1/1"), 5},
    };
    for (const auto& row : rows) {
        const ecamfile::ReadResult read = ReadBytes(row.bytes);
        EXPECT_EQ(read.status, ecamfile::ReadResult::Status::Damaged) << row.name;
        EXPECT_EQ(read.damagedLine, row.line) << row.name;
        EXPECT_TRUE(read.document.points.empty()) << row.name;
        EXPECT_TRUE(read.document.unit.isEmpty()) << row.name;
    }
}

// A file that counts what is read of it.
class CountingFile : public QFile {
public:
    using QFile::QFile;
    qint64 bytesRead = 0;

protected:
    qint64 readData(char* data, qint64 size) override
    {
        const qint64 got = QFile::readData(data, size);
        bytesRead += std::max<qint64>(got, 0);
        return got;
    }
};

// A device that gives its bytes only as they come, as a pipe does: it has no
// size to ask before they are read.
class StreamDevice : public QIODevice {
public:
    explicit StreamDevice(QByteArray bytes) : m_bytes(std::move(bytes)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_at + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 size) override
    {
        const qint64 n = std::min<qint64>(size, m_bytes.size() - m_at);
        std::memcpy(data, m_bytes.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_at = 0;
};

// A cam is 272 rows at most: a file far longer is refused by its size before
// a byte of it is read, and the longest cam the writer makes is still read.
TEST(EcamFile, AFileLongerThanAnyCamIsRefusedUnread)
{
    std::vector<CamKeyPoint> extreme;
    for (int i = 0; i < 272; ++i)
        extreme.push_back({-2147483.647 + i, -2147483.648, -327.68, 1});
    ecamfile::EcamDocument longest = Document(extreme);
    longest.unit = QString(1000, u'\u5355');  // a long Chinese unit
    const QByteArray bytes = WriteToBytes(longest);
    EXPECT_EQ(ReadBytes(bytes).status, ecamfile::ReadResult::Status::Ok);
    // Saved as UTF-16 it is twice as long, and still a cam.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray wide = utf16(QString::fromUtf8(bytes));
    EXPECT_EQ(ReadBytes(wide).status, ecamfile::ReadResult::Status::Ok);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        qint64 size;  // the cam's bytes, then a hole
        bool refused;
    } rows[] = {
        {"100 MB", qint64(100) << 20, true},
        {"a byte past the longest file", ecamfile::MaxFileBytes() + 1, true},
        {"the cam alone", 0, false},
    };
    for (const auto& row : rows) {
        const QString path = dir.filePath(QString::fromLatin1(row.name));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(bytes), bytes.size());
            if (row.size)
                ASSERT_TRUE(file.resize(row.size));  // sparse: nothing written past the cam
        }
        CountingFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const ecamfile::ReadResult read = ecamfile::Read(file);
        if (row.refused) {
            EXPECT_EQ(read.status, ecamfile::ReadResult::Status::TooLarge) << row.name;
            EXPECT_EQ(read.fileBytes, row.size) << row.name;
            EXPECT_EQ(file.bytesRead, 0) << row.name;
            EXPECT_TRUE(read.document.points.empty()) << row.name;
        } else {
            EXPECT_EQ(read.status, ecamfile::ReadResult::Status::Ok) << row.name;
        }
    }
    // What is in memory is judged by its length alike.
    QBuffer stream;
    QByteArray big = bytes + QByteArray(ecamfile::MaxFileBytes(), ' ');
    stream.setData(big);
    stream.open(QIODevice::ReadOnly);
    EXPECT_EQ(ecamfile::Read(stream).status, ecamfile::ReadResult::Status::TooLarge);

    // A device without a size is read up to the longest file a cam makes:
    // the cam padded with blanks to that length is read, one byte more
    // refused (a cam followed by blank lines is a whole cam, so only its
    // length can tell).
    const qint64 limit = ecamfile::MaxFileBytes();
    StreamDevice whole(bytes + QByteArray(limit - bytes.size(), '\n'));
    EXPECT_EQ(ecamfile::Read(whole).status, ecamfile::ReadResult::Status::Ok);
    StreamDevice past(bytes + QByteArray(limit - bytes.size() + 1, '\n'));
    const ecamfile::ReadResult read = ecamfile::Read(past);
    EXPECT_EQ(read.status, ecamfile::ReadResult::Status::TooLarge);
    EXPECT_EQ(read.fileBytes, limit + 1) << "the bytes read: the limit and the one past it";
    EXPECT_TRUE(read.document.points.empty());
}

// Numbers are written as the C library's printf writes them, whatever the user's locale: -0.0 keeps its sign.
TEST(EcamFile, PointRowsAreWhatPrintfWrites)
{
    EXPECT_EQ(ecamfile::PointRow({-0.0, 0.0, -0.0, 1}),
              QByteArray("   -0.000000,\t     0.000000,\t    -0.000000,\t            1\t\r\n"));
    EXPECT_EQ(ecamfile::PointRow({-1234567.5, 0.25, 1e-7, 0}),
              QByteArray("-1234567.500000,\t     0.250000,\t     0.000000,\t            0\t\r\n"));
}

TEST(EcamFile, VersionTextForTheHeader)
{
    EXPECT_EQ(ecamfile::VersionForHeader(QStringLiteral("3, 1, 2, 715")), QStringLiteral("3.1.2.715"));
}

TEST(EcamFile, LabelFormatsFillOnlyTheirOneValue)
{
    ecamfile::HeaderFormats f = Formats();
    f.unit = QStringLiteral("Unit %s %s %d 100%%,%s\r\n");  // a language file's typo must not read memory
    ecamfile::EcamDocument doc = Document({});
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(ecamfile::Write(buffer, f, QString(), QString(), doc));
    EXPECT_TRUE(buffer.data().contains("Unit mm %s %d 100%,%s\r\n"));
}

class EcamFileLanguage : public EnglishProgramSuite {};

TEST_F(EcamFileLanguage, ShippedLabelsPutEachValueInFieldOne)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(ecamfile::Write(buffer, ecamfile::LanguageFormats(), QStringLiteral("3.1.2.715"),
                                QStringLiteral("2024-05-19 10:00:00"), Document({{0, 0, 0, 1}, {1000, 0, 0, 1}})));
    const QList<QByteArray> lines = buffer.data().split('\n');
    ASSERT_GE(lines.size(), 9);
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(lines[i].endsWith('\r')) << i;
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    const ecamfile::ReadResult read = ecamfile::Read(buffer);
    EXPECT_EQ(read.document.unit, QStringLiteral("mm"));
    EXPECT_EQ(read.document.slavePulses, QStringLiteral("10000"));
    EXPECT_EQ(read.document.points.size(), 2u);
}

}  // namespace
