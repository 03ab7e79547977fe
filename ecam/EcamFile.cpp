#include "ecam/EcamFile.h"

#include "controls/CommaList.h"
#include "ecam/PuuSettings.h"
#include "ecam/engine/CamDriveTable.h"
#include "platform/TextEncoding.h"
#include "shell/core/LangText.h"
#include "shell/core/TextNumber.h"

#include <QBuffer>
#include <QIODevice>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <locale.h>

namespace ecamfile {

namespace {

constexpr char kColumnHeader[] = "%12s,\t %12s,\t %12s,\t %12s\t\r\n";
constexpr char kPointRow[] = "%12f,\t %12f,\t %12f,\t %12d\t\r\n";

// The label format with its one conversion filled by `value`. The format comes
// from a language file: only its first "%s" or "%d" is filled, "%%" gives "%",
// and nothing else is taken as a conversion.
QString FillLabel(const QString& format, const QString& value)
{
    QString out;
    out.reserve(format.size() + value.size());
    bool filled = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'%' && i + 1 < format.size()) {
            const QChar next = format.at(i + 1);
            if (next == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if (!filled && (next == u's' || next == u'd')) {
                out += value;
                filled = true;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// One line without its LF; false when it is longer than kMaxLineBytes (no
// line a cam file holds is).
bool ReadLine(QIODevice& in, QString* text)
{
    const QByteArray line = in.readLine(kMaxLineBytes + 1);
    if (line.size() > kMaxLineBytes || (line.size() == kMaxLineBytes && !line.endsWith('\n') && !in.atEnd()))
        return false;
    *text = QString::fromUtf8(line);
    return true;
}

QString Field(const QString& line, int index)
{
    return CCommaList(line).GetItem(index);
}

// The device's bytes, at most MaxFileBytes() + 1 (one more says the limit was passed).
QByteArray ReadBounded(QIODevice& file)
{
    const qint64 limit = MaxFileBytes() + 1;
    if (!file.isSequential())
        return file.read(std::clamp<qint64>(file.size() - file.pos(), 0, limit));
    QByteArray bytes;
    while (bytes.size() < limit) {
        const QByteArray block = file.read(std::min<qint64>(64 << 10, limit - bytes.size()));
        if (block.isEmpty() && !file.waitForReadyRead(0))
            break;
        bytes += block;
    }
    return bytes;
}

}  // namespace

HeaderFormats LanguageFormats()
{
    HeaderFormats f;
    f.version = GetLangString(QStringLiteral("IDS_UniECamView_13"));
    f.date = GetLangString(QStringLiteral("IDS_UniECamView_14"));
    f.masterLength = GetLangString(QStringLiteral("IDS_UniECamView_24"));
    f.unit = GetLangString(QStringLiteral("IDS_UniECamView_25"));
    f.slavePuu = GetLangString(QStringLiteral("IDS_UniECamView_26"));
    f.masterPuu = GetLangString(QStringLiteral("IDS_UniECamView_27"));
    f.pointCount = GetLangString(QStringLiteral("IDS_UniECamView_15"));
    return f;
}

QString VersionForHeader(const QString& fileVersion)
{
    QString text = fileVersion;
    text.replace(u',', u'.');
    text.remove(u' ');
    return text;
}

int MaxPoints()
{
    return camtable::kMaxPoints;
}

qint64 MaxFileBytes()
{
    return 2 * (8 * kMaxLineBytes + MaxPoints() * kMaxRowBytes);
}

QByteArray PointRow(const CamKeyPoint& point)
{
    // The C library's printf in the C locale: a decimal point whatever the
    // user's locale, and -0.0 keeps its sign ("-0.000000"), which Qt's own
    // formatting drops.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    const locale_t previous = uselocale(cLocale);
    const int length = std::snprintf(nullptr, 0, kPointRow, point.x, point.y, point.slope, point.type);
    QByteArray row(std::max(length, 0), '\0');
    std::snprintf(row.data(), size_t(row.size()) + 1, kPointRow, point.x, point.y, point.slope, point.type);
    uselocale(previous);
    return row;
}

bool Write(QIODevice& out, const HeaderFormats& formats, const QString& version, const QString& dateText,
           const EcamDocument& document)
{
    QByteArray text;
    text += FillLabel(formats.version, version).toUtf8();
    text += FillLabel(formats.date, dateText).toUtf8();
    text += FillLabel(formats.masterLength, document.masterLength).toUtf8();
    text += FillLabel(formats.unit, document.unit).toUtf8();
    text += FillLabel(formats.slavePuu, document.slavePulses + u'/' + document.slaveUnits).toUtf8();
    text += FillLabel(formats.masterPuu, document.masterPulses + u'/' + document.masterUnits).toUtf8();
    text += FillLabel(formats.pointCount, QString::number(document.points.size())).toUtf8();
    text += QString::asprintf(kColumnHeader, "M", "S", "V", "T").toLatin1();
    for (const CamKeyPoint& point : document.points)
        text += PointRow(point);
    return out.write(text) == text.size();
}

ReadResult Read(QIODevice& file)
{
    ReadResult result;
    // A file longer than any cam is refused by its size: a hundred megabytes are not read to find that out.
    if (!file.isSequential() && file.size() - file.pos() > MaxFileBytes()) {
        result.status = ReadResult::Status::TooLarge;
        result.fileBytes = file.size() - file.pos();
        return result;
    }
    QByteArray bytes = ReadBounded(file);
    if (bytes.size() > MaxFileBytes()) {
        result.status = ReadResult::Status::TooLarge;
        result.fileBytes = bytes.size();
        return result;
    }
    // The lines are read as UTF-8; a file from a Chinese Windows is GB18030.
    QBuffer in;
    in.setData(textenc::ToUtf8(bytes));
    in.open(QIODevice::ReadOnly);
    int lineNumber = 0;
    // The next line, or false when the file ends before it, it is longer than
    // any a cam file holds, or it holds a NUL (binary).
    const auto next = [&](QString* line) {
        ++lineNumber;
        if (in.atEnd())
            return false;
        return ReadLine(in, line) && !line->contains(QChar(0));
    };
    const auto damaged = [&result, &lineNumber] {
        result = ReadResult();
        result.status = ReadResult::Status::Damaged;
        result.damagedLine = lineNumber;
        return result;
    };
    QString header[8];
    for (QString& line : header)
        if (!next(&line))
            return damaged();
    EcamDocument& doc = result.document;
    // The master length: a whole number the designer's edit takes, or the file is damaged there.
    int masterLength = 0;
    if (!textnum::ParseInt(Field(header[2], 1), &masterLength) || masterLength < kMinMasterLength
        || masterLength > kMaxMasterLength) {
        lineNumber = 3;
        return damaged();
    }
    doc.masterLength = QString::number(masterLength);
    doc.unit = Field(header[3], 1);
    const auto split = [](const QString& field, QString* pulses, QString* units) {
        const qsizetype slash = field.indexOf(u'/');
        *pulses = slash < 0 ? QString() : field.left(slash).trimmed();
        *units = (slash < 0 ? field : field.mid(slash + 1)).trimmed();
    };
    // Each axis "pulses/units", both whole numbers the drive takes, or "/" when
    // the designer's edits were empty: any other text is no PUU setting.
    for (const bool slave : {true, false}) {
        const QString field = Field(header[slave ? 4 : 5], 1);
        QString* pulses = slave ? &doc.slavePulses : &doc.masterPulses;
        QString* units = slave ? &doc.slaveUnits : &doc.masterUnits;
        split(field, pulses, units);
        const puu::Texts texts{doc.slavePulses, doc.slaveUnits, doc.masterPulses, doc.masterUnits};
        if (!field.contains(u'/') || !puu::CheckAxis(texts, slave).Ok()) {
            lineNumber = slave ? 5 : 6;
            return damaged();
        }
    }
    if (!textnum::ParseInt(Field(header[6], 1), &result.declaredCount)) {
        lineNumber = 7;
        return damaged();
    }
    if (result.declaredCount < 0 || result.declaredCount > MaxPoints()) {
        result.status = ReadResult::Status::CountRefused;
        result.document = EcamDocument();
        return result;
    }
    doc.points.reserve(size_t(result.declaredCount));
    for (int i = 0; i < result.declaredCount; ++i) {
        QString line;
        if (!next(&line))
            return damaged();
        // Each field wholly one finite number: "1OO.000000" is not 1, "1e400" not 0.
        CamKeyPoint p;
        int type = 0;
        if (!textnum::ParseDouble(Field(line, 0), &p.x) || !textnum::ParseDouble(Field(line, 1), &p.y)
            || !textnum::ParseDouble(Field(line, 2), &p.slope) || !textnum::ParseInt(Field(line, 3), &type))
            return damaged();
        p.type = (type == kCamLinear || type == kCamQuintic) ? type : kCamLinear;
        doc.points.push_back(p);
    }
    // The file ends with its last row: a line after it that is not blank is
    // no part of this cam (a longer cam cut in its count, or two files in one).
    while (!in.atEnd()) {
        QString line;
        if (!next(&line) || !line.trimmed().isEmpty())
            return damaged();
    }
    return result;
}

}  // namespace ecamfile
