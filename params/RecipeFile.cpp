#include "params/RecipeFile.h"

#include "params/ParaViewPages.h"
#include "params/ParaViewTransfer.h"
#include "platform/TextEncoding.h"
#include "shell/core/TextNumber.h"

#include <QBuffer>
#include <QIODevice>
#include <algorithm>

namespace recipe {

namespace {

constexpr const char* kLineEnd = "\r\n";          // every platform writes CR LF
constexpr const char* kOldFormWord = "UserParam";  // letters that mark the older line form
constexpr int kCodeLength = 5;                     // Hggii
constexpr int kValueStart = 6;                     // after the code and one blank
constexpr int kOldCodeStart = 10;                  // "UserParam" and one separator
constexpr int kOldValueStart = 16;                 // after the code and one separator
constexpr int kDsnInName = 8;                      // characters of the database name in a default name

// Reads one line without its end ("\n" or "\r\n"). At most kMaxLineLength + 1
// characters are kept, enough to tell that a line is too long, so a file
// without line ends costs no memory. False at the end of the stream.
bool ReadLine(QIODevice& in, QByteArray* line, bool* tooLong)
{
    line->clear();
    *tooLong = false;
    char c = 0;
    bool any = false;
    while (in.getChar(&c)) {
        any = true;
        if (c == '\n')
            break;
        if (line->size() <= kMaxLineLength)
            line->append(c);
        else
            *tooLong = true;
    }
    if (line->endsWith('\r'))
        line->chop(1);
    if (line->size() > kMaxLineLength)
        *tooLong = true;
    return any;
}

bool IsOldForm(const QByteArray& line)
{
    for (const char* p = kOldFormWord; *p; ++p)
        if (line.contains(*p))
            return true;
    return false;
}

}  // namespace

ReadResult Read(QIODevice& file, const QList<CParamRecord>& records)
{
    // The line rules count the file's own bytes; only the text shown is decoded.
    const QByteArray bytes = file.readAll();
    const textenc::Encoding encoding = textenc::Detect(bytes);
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);

    ReadResult result;
    QByteArray line;
    bool tooLong = false;
    if (!ReadLine(in, &line, &tooLong))
        return result;
    if (tooLong) {
        result.bStoppedAtLongLine = true;
        result.skipped.append({1, textenc::Decode(line.left(kMaxLineLength), encoding), SkippedLine::kTooLong});
        return result;
    }
    result.firstLine = textenc::Decode(line, encoding);

    const QHash<QString, int> first = paraview::FirstOfCodes(records);
    for (int number = 2; ReadLine(in, &line, &tooLong); ++number) {
        if (tooLong) {
            // A cut line could carry a cut value: it is not used.
            result.bStoppedAtLongLine = true;
            result.skipped.append(
                {number, textenc::Decode(line.left(kMaxLineLength), encoding), SkippedLine::kTooLong});
            break;
        }
        bool oldForm = IsOldForm(line);
        auto it = first.constFind(QString::fromLatin1(line.mid(oldForm ? kOldCodeStart : 0, kCodeLength)));
        if (oldForm && it == first.cend()) {
            // "H0535 abc": the letters are the value's, not the older form's.
            const auto usual = first.constFind(QString::fromLatin1(line.left(kCodeLength)));
            if (usual != first.cend()) {
                oldForm = false;
                it = usual;
            }
        }
        if (it == first.cend()) {
            if (!line.trimmed().isEmpty())
                result.skipped.append({number, textenc::Decode(line, encoding), SkippedLine::kUnknownCode});
            continue;
        }
        // A command in a recipe would act the moment the recipe is written: never taken.
        if (paraview::IsCommand(records.at(*it))) {
            result.skipped.append({number, textenc::Decode(line, encoding), SkippedLine::kCommand});
            continue;
        }
        int value = 0;
        if (!textnum::ParseInt(QString::fromLatin1(line.mid(oldForm ? kOldValueStart : kValueStart)), &value)) {
            result.skipped.append({number, textenc::Decode(line, encoding), SkippedLine::kNotANumber});
            continue;
        }
        CParamRecord record = records.at(*it);
        record.m_nCurValue = value;
        result.params.append(record);
    }
    return result;
}

QByteArray ParamLine(const CParamRecord& record)
{
    return record.m_strNum.toUtf8() + ' ' + QByteArray::number(record.m_nCurValue);
}

bool Write(QIODevice& out, const QString& dsn, QList<CParamRecord> records)
{
    records = paraview::WithoutCommands(records);
    SortParamsByAddress(records);
    QByteArray text = dsn.toUtf8() + kLineEnd;
    for (const CParamRecord& record : records)
        text += ParamLine(record) + kLineEnd;
    return out.write(text) == text.size();
}

QString DefaultName(const QDateTime& now, const QString& dsn)
{
    return now.toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('[') + dsn.left(kDsnInName)
           + QLatin1Char(']');
}

void SortParamsByAddress(QList<CParamRecord>& records)
{
    std::stable_sort(records.begin(), records.end(), [](const CParamRecord& a, const CParamRecord& b) {
        return static_cast<unsigned>(a.m_nAddress) < static_cast<unsigned>(b.m_nAddress);
    });
}

}  // namespace recipe
