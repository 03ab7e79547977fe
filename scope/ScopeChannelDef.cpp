/*
 * Reads and writes the oscilloscopes' text tables. ReadTextFile loads a whole file into a QString
 * with each line end made a LF. The Load helpers wrap that text in a QTextStream for the row
 * readers, which drop the header, split each line with SplitFields, skip blank lines and log rows
 * that do not parse. Bit selections are written back in one block through safesave::CSafeFile. The
 * Find lookups scan linearly and return the first match.
 */
#include "scope/ScopeChannelDef.h"

#include "platform/ProgramDir.h"
#include "platform/SafeSave.h"
#include "platform/TextEncoding.h"
#include "scope/ScopeLog.h"
#include "shell/core/LangText.h"
#include "shell/core/TextNumber.h"
#include "shell/core/UserFile.h"

#include <QFile>
#include <QIODevice>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <limits>

namespace scopefiles {
namespace {

bool IsBlank(QChar c)
{
    const char16_t u = c.unicode();
    // Blank means a space or tab, LF, VT, FF or CR. Other Unicode spaces count as field
    // characters.
    return u == ' ' || (u >= '\t' && u <= '\r');
}

QString Field(const QStringList& fields, int i)
{
    // A missing trailing field reads as an empty string, so short rows need no index check.
    return i < fields.size() ? fields[i] : QString();
}

}  // namespace

QStringList SplitFields(const QString& line)
{
    QStringList fields;
    int i = 0;
    // Each pass skips a run of blanks, then takes the run after it. A run longer than
    // kMaxFieldChars is cut but consumed whole, so its tail never becomes a field of its own.
    // Trailing blanks add no empty field.
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        const int start = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        if (i > start)
            fields.append(line.mid(start, std::min(i - start, kMaxFieldChars)));
    }
    return fields;
}

QList<ScopeChannelDef> ReadChannelTable(QTextStream& in, QList<int>* skippedLines)
{
    QList<ScopeChannelDef> table;
    in.readLine();  // header
    for (int line = 2; !in.atEnd(); ++line) {
        const QStringList fields = SplitFields(in.readLine());
        if (fields.isEmpty())
            continue;
        ScopeChannelDef def;
        int isSigned = 0;
        int kind = 0;
        double scale = 0.0;
        // A name with a blank splits into two fields: the row is no row of seven.
        const bool whole = fields.size() == 7 && textnum::ParseInt(fields[0], &def.code)
                           && textnum::ParseInt(fields[2], &isSigned) && textnum::ParseDouble(fields[3], &scale)
                           && std::fabs(scale) <= double(std::numeric_limits<float>::max())
                           && textnum::ParseInt(fields[4], &kind) && textnum::ParseInt(fields[5], &def.rangeLow)
                           && textnum::ParseInt(fields[6], &def.rangeHigh);
        if (!whole) {
            qCWarning(lcScope) << "channel table row skipped, line" << line;
            if (skippedLines)
                skippedLines->append(line);
            continue;
        }
        def.name = fields[1];
        // Any positive flag, for example 2, means signed; 0 and negatives mean unsigned. A kind of
        // 5 or -1 is stored as 3.
        def.isSigned = isSigned > 0 ? 1 : 0;
        def.scale = float(scale);
        def.kind = kind >= 0 && kind <= 2 ? kind : 3;
        table.append(def);
    }
    return table;
}

QList<BitChannelDef> ReadBitChannelTable(QTextStream& in, QList<int>* skippedLines)
{
    QList<BitChannelDef> table;
    in.readLine();  // header
    for (int line = 2; !in.atEnd(); ++line) {
        const QStringList fields = SplitFields(in.readLine());
        if (fields.isEmpty())
            continue;
        int skip = 0;
        BitChannelDef def;
        // Flag, code and name need at least three fields. A row with a non-zero skip flag is
        // dropped silently: its code is never checked and its line is not recorded.
        const bool flag = fields.size() >= 3 && textnum::ParseInt(fields[0], &skip);
        if (flag && skip != 0)
            continue;  // a row the table leaves out
        if (!flag || !textnum::ParseInt(fields[1], &def.code) || def.code < 3 || def.code >= kFirstAnalogCode) {
            qCWarning(lcScope) << "bit-channel table row skipped, line" << line;
            if (skippedLines)
                skippedLines->append(line);
            continue;
        }
        def.name = fields[2];
        // Bit names are fields 3 to 18. Absent ones stay empty and fields past 18 are ignored.
        for (int bit = 0; bit < 16; ++bit)
            def.bitNames[size_t(bit)] = Field(fields, 3 + bit);
        table.append(def);
    }
    return table;
}

QString LineList(const QList<int>& lines)
{
    QStringList texts;
    for (int line : lines)
        texts.append(QString::number(line));
    return texts.join(QStringLiteral(", "));
}

QString MaskText(uint16_t mask)
{
    // Character 15 - bit holds bit, so mask 0x0005 gives fifteen zeros... "0000000000000101".
    QString text(16, QLatin1Char('0'));
    for (int bit = 0; bit < 16; ++bit)
        if (mask & (1u << bit))
            text[15 - bit] = QLatin1Char('1');
    return text;
}

void WriteBitSelections(QIODevice& out, const QList<BitSelectionEntry>& table)
{
    // Tab-separated with CR LF line ends, built in memory and written in one call.
    QByteArray bytes("ID\tbitset\r\n");
    for (const BitSelectionEntry& entry : table)
        bytes += QByteArray::number(entry.code) + '\t' + MaskText(entry.mask).toLatin1() + "\r\n";
    out.write(bytes);
}

QList<BitSelectionEntry> ReadBitSelections(QTextStream& in)
{
    QList<BitSelectionEntry> table;
    in.readLine();  // header
    for (int number = 2; !in.atEnd(); ++number) {
        const QString line = in.readLine();
        const QStringList fields = SplitFields(line);
        if (fields.isEmpty())
            continue;
        // The text is read right to left, so "101" gives mask 5. Characters past the first 16 are
        // cut off unchecked: "10000000000000001x" keeps "1000000000000000" and gives 0x8000.
        const QString bits = Field(fields, 1).left(16);
        int code = 0;
        // valid also gates the loop, so the first character other than '0' or '1' ends the scan
        // and drops the row.
        bool valid = !bits.isEmpty() && textnum::ParseInt(fields[0], &code);
        uint16_t mask = 0;
        for (int i = 0; i < bits.size() && valid; ++i) {
            const QChar c = bits[bits.size() - 1 - i];
            if (c == QLatin1Char('1'))
                mask |= uint16_t(1u << i);
            else if (c != QLatin1Char('0'))
                valid = false;
        }
        if (!valid) {
            qCWarning(lcScope) << "bit selection row skipped, line" << number << ":" << line;
            continue;
        }
        // Duplicate codes stay as separate entries. GetBitSelection and SetBitSelection only ever
        // see the first.
        table.append({code, mask});
    }
    return table;
}

uint16_t GetBitSelection(const QList<BitSelectionEntry>& table, int code)
{
    for (const BitSelectionEntry& entry : table)
        if (entry.code == code)
            return entry.mask;
    return 0;
}

void SetBitSelection(QList<BitSelectionEntry>& table, int code, uint16_t mask)
{
    // Only the first entry with the code is changed; later duplicates keep their masks.
    for (BitSelectionEntry& entry : table) {
        if (entry.code == code) {
            entry.mask = mask;
            return;
        }
    }
    table.append({code, mask});
}

int FindChannelIndex(const QList<ScopeChannelDef>& channels, const QString& name)
{
    for (qsizetype i = 0; i < channels.size(); ++i)
        if (channels[i].name == name)
            return int(i);
    return -1;
}

int FindBitChannelIndex(const QList<BitChannelDef>& bitChannels, const QString& name)
{
    for (qsizetype i = 0; i < bitChannels.size(); ++i)
        if (bitChannels[i].name == name)
            return int(i);
    return -1;
}

int FindChannelCode(const QList<ScopeChannelDef>& channels, const QList<BitChannelDef>& bitChannels,
                    const QString& name)
{
    // A channel-table row wins over a bit-channel row of the same name. 0 is kCodeNone.
    if (const int i = FindChannelIndex(channels, name); i >= 0)
        return channels[i].code;
    if (const int i = FindBitChannelIndex(bitChannels, name); i >= 0)
        return bitChannels[i].code;
    return 0;
}

QString FindNameByCode(const QList<ScopeChannelDef>& channels, const QList<BitChannelDef>& bitChannels, int code)
{
    for (const ScopeChannelDef& def : channels)
        if (def.code == code)
            return def.name;
    for (const BitChannelDef& def : bitChannels)
        if (def.code == code)
            return def.name;
    return QString();
}

QString FindChannelName(const QList<ScopeChannelDef>& channels, int code)
{
    for (const ScopeChannelDef& def : channels)
        if (def.code == code)
            return def.name;
    return QString();
}

QString LocaleFilePath(const QString& base, const QString& extension)
{
    return paths::ProgramDir() + QStringLiteral("config/") + base + LocaleFileSuffix() + QLatin1Char('.')
           + extension;
}

bool ReadTextFile(const QString& path, QString* text, QString* error)
{
    return ReadTextFile(path, text, error, {});
}

bool ReadTextFile(const QString& path, QString* text, QString* error, const ReadPieces& pieces)
{
    // A piece is read in a few milliseconds: progress moves and a stop is heard while a large file comes in.
    constexpr qint64 kPiece = 4 << 20;
    // Opened without waiting and read only when the opened file is a regular
    // one: a pipe would hold the reader until something writes into it.
    QFile file;
    if (!userfile::OpenToRead(file, path, error))
        return false;
    QByteArray bytes;
    if (!pieces) {
        bytes = file.readAll();
    } else {
        // total is the size at open time. A negative size reserves nothing but still reaches the
        // callback as it is. CReadProgress reports 0 for a total of 0 or less.
        const qint64 total = file.size();
        bytes.reserve(qsizetype(std::max<qint64>(total, 0)));
        for (;;) {
            const QByteArray piece = file.read(kPiece);
            if (piece.isEmpty())
                break;
            bytes += piece;
            // The callback runs after the piece is appended, so done counts every byte so far.
            // Clearing *error on a stop lets the caller tell a stop from a read failure.
            if (!pieces(bytes.size(), total)) {
                if (error)
                    error->clear();
                return false;
            }
        }
    }
    // This check follows both read paths, so an error in mid-file fails the call instead of
    // yielding a truncated text.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QString decoded = textenc::Decode(bytes);
    // QTextStream ends a line at LF only: a file of an editor that ends its
    // lines with CR alone would be one line. One pass in place (replacing
    // CR LF by a search takes seconds on a file of millions of lines).
    QChar* out = decoded.data();
    const QChar* in = out;
    const QChar* const end = in + decoded.size();
    // out never gets ahead of in, so writing in place never overwrites an unread character.
    // "a\r\nb\rc" becomes "a\nb\nc", one character shorter.
    while (in < end) {
        if (*in == QLatin1Char('\r')) {
            *out++ = QLatin1Char('\n');
            in += in + 1 < end && in[1] == QLatin1Char('\n') ? 2 : 1;
        } else {
            *out++ = *in++;
        }
    }
    // The characters past out are what was left over from the shrink, and are cut off here.
    decoded.truncate(out - decoded.constData());
    *text = std::move(decoded);
    return true;
}

bool LoadChannelTableFile(const QString& path, QList<ScopeChannelDef>& table, QList<int>* skippedLines)
{
    QString text;
    // If the read fails, the call returns before the table is touched. Once the file is read, the
    // table is replaced even when every row was skipped.
    if (!ReadTextFile(path, &text))
        return false;
    QTextStream in(&text);
    table = ReadChannelTable(in, skippedLines);
    return true;
}

bool LoadBitChannelTableFile(const QString& path, QList<BitChannelDef>& table, QList<int>* skippedLines)
{
    QString text;
    if (!ReadTextFile(path, &text))
        return false;
    QTextStream in(&text);
    table = ReadBitChannelTable(in, skippedLines);
    return true;
}

void LoadBitSelectionFile(const QString& path, QList<BitSelectionEntry>& table)
{
    QString text;
    // An unreadable file leaves the table as it was, and the caller is not told.
    if (!ReadTextFile(path, &text))
        return;
    QTextStream in(&text);
    table = ReadBitSelections(in);
}

bool SaveBitSelectionFile(const QString& path, const QList<BitSelectionEntry>& table)
{
    safesave::CSafeFile file(path);
    // Commit's result alone is the return value, and Commit is called whether or not Open
    // succeeded.
    if (file.Open())
        WriteBitSelections(file, table);
    return file.Commit();
}

}  // namespace scopefiles
