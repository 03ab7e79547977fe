#pragma once
#include <functional>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>

class QIODevice;
class QTextStream;

// The channel tables of the oscilloscopes: which drive quantities can be
// recorded, how raw values become physical units, which bit channels exist
// and which of their bits the user chose. Readers and writers work on streams
// so that tests need no file; the file helpers at the end open the program
// folder's files.
//
// Channel codes (one byte to the drive): 0 no channel, 1 the DI word, 2 the DO
// word, 3 to 127 bit channels (ChBit.txt), 128 to 255 analog quantities.

// One row of a channel table (NewChannel.set of the new oscilloscope,
// Channel.set of the old one; the same format).
struct ScopeChannelDef {
    int code = 0;        // only the low byte goes to the drive
    int isSigned = 0;    // 1: the raw value is two's complement
    int rangeLow = 0;    // value range shown by the trigger dialogs
    int rangeHigh = 0;
    float scale = 0.0f;  // physical value = raw value x scale
    int kind = 0;        // 0 .. 3, carried into loaded recordings
    QString name;        // a channel is found by its name
};

// One row of the bit-channel table.
struct BitChannelDef {
    int code = 0;                      // 3 .. 127
    QString name;
    std::array<QString, 16> bitNames;  // index k names bit k
};

// The bits the user chose for one channel code.
struct BitSelectionEntry {
    int code = 0;
    uint16_t mask = 0;  // bit k set: bit k of the channel's word is drawn
};

namespace scopefiles {

// Codes that stand for no channel, the DI word and the DO word.
enum : int { kCodeNone = 0, kCodeDI = 1, kCodeDO = 2, kFirstAnalogCode = 128 };

// A field of a table is one run of non-blank characters of at most this many.
constexpr int kMaxFieldChars = 99;

// The fields of one table line: runs of characters other than blanks, tabs and
// line ends, each cut to kMaxFieldChars. A name holding a blank thus splits
// into two fields and shifts the columns after it.
QStringList SplitFields(const QString& line);

// A channel table: a header line, then one row per line of seven fields
// (code, name, signed flag, scale, kind, range low, range high). A number is
// one only when its field is wholly one (the scale a finite decimal number a
// float holds, the others whole numbers); a row of other than seven fields
// or with a field that is not its number is skipped, and its line (from 1,
// the header's included) goes to *skippedLines. A kind other than 0, 1 or 2
// is stored as 3; a signed flag above 0 gives a signed channel. Blank lines
// are skipped without a word.
QList<ScopeChannelDef> ReadChannelTable(QTextStream& in, QList<int>* skippedLines = nullptr);
// The bit-channel table: a header line, then rows of 19 fields: skip flag
// (the row counts only when it is 0), code (3 to 127), name, names of bits 0
// to 15 (missing ones empty). A row without a name, or whose skip flag or
// (when it counts) code is not a whole number in its range, is skipped and
// its line goes to *skippedLines.
QList<BitChannelDef> ReadBitChannelTable(QTextStream& in, QList<int>* skippedLines = nullptr);
// "3, 7, 12": lines for a message.
QString LineList(const QList<int>& lines);

// The bit-selection file: "ID\tbitset" and one "code\t<16 digits, bit 15
// first>" line per entry, CR LF line ends.
void WriteBitSelections(QIODevice& out, const QList<BitSelectionEntry>& table);
// Reads what WriteBitSelections writes. Of a bit text at most the first 16
// characters are used, the last of them being bit 0; shorter texts give the
// low bits ("101" = bits 0 and 2). A row whose code is not a whole number, or
// whose bit text holds anything but '0' and '1', or that has no bit text, is
// skipped (the log names its line).
QList<BitSelectionEntry> ReadBitSelections(QTextStream& in);
// The 16-character text of a mask, bit 15 first.
QString MaskText(uint16_t mask);

// The mask chosen for a code, 0 when the code has no entry.
uint16_t GetBitSelection(const QList<BitSelectionEntry>& table, int code);
// Replaces the mask of the code's entry, or appends an entry.
void SetBitSelection(QList<BitSelectionEntry>& table, int code, uint16_t mask);

// Lookups by exact, case-sensitive name or by code; the first match counts.
int FindChannelIndex(const QList<ScopeChannelDef>& channels, const QString& name);  // -1: none
int FindBitChannelIndex(const QList<BitChannelDef>& bitChannels, const QString& name);  // -1: none
// The code of the channel row with the name, else of the bit-channel row, else 0.
int FindChannelCode(const QList<ScopeChannelDef>& channels, const QList<BitChannelDef>& bitChannels,
                    const QString& name);
// The name of the first channel row with the code, else of the first
// bit-channel row, else empty.
QString FindNameByCode(const QList<ScopeChannelDef>& channels, const QList<BitChannelDef>& bitChannels, int code);
// The name of the first channel row with the code, else empty.
QString FindChannelName(const QList<ScopeChannelDef>& channels, int code);

// A data file of the current interface language under the program folder:
// "config/<base><suffix>.<extension>" with no suffix for Simplified Chinese,
// "_T" for Traditional Chinese and "_E" for English.
QString LocaleFilePath(const QString& base, const QString& extension);

// The text of a file the oscilloscopes read (tables, recordings): its bytes
// as they stand, decoded by the program's text rules (textenc::Decode), every
// line end (CR LF, LF or a lone CR) made a LF. Text mode is not used: it
// drops each 0x0D byte before decoding and so shifts every UTF-16 unit after
// one. False, with *error the system's description, when it cannot be read.
bool ReadTextFile(const QString& path, QString* text, QString* error = nullptr);
// Called after each piece of a file read with the bytes read so far and the
// file's size; false stops the reading.
using ReadPieces = std::function<bool(qint64 done, qint64 total)>;
// The same, read in pieces of a few megabytes so that a reader on a worker
// can say how far it is and stop: false with *error empty when `pieces` stopped it.
bool ReadTextFile(const QString& path, QString* text, QString* error, const ReadPieces& pieces);

// The progress of a recording read on a worker: a percentage is reported
// once however often it is reached, and the file's bytes make the share up
// to bytesShare of it, asking `stop` after every piece.
class CReadProgress {
public:
    CReadProgress(std::function<void(int percent)> progress, std::function<bool()> stop)
        : m_progress(std::move(progress))
        , m_stop(std::move(stop))
    {
    }
    void Report(int percent)
    {
        if (m_progress && percent != m_nLast)
            m_progress(percent);
        m_nLast = percent;
    }
    bool Stopped() const { return m_stop && m_stop(); }
    ReadPieces Bytes(int bytesShare)
    {
        return [this, bytesShare](qint64 done, qint64 total) {
            if (Stopped())
                return false;
            Report(total > 0 ? int(std::min<qint64>(bytesShare, bytesShare * done / total)) : 0);
            return true;
        };
    }

private:
    std::function<void(int percent)> m_progress;
    std::function<bool()> m_stop;
    int m_nLast = -1;
};

// Read a table file. False, with the table left as it was, when the file
// cannot be opened. *skippedLines receives the lines of rows the reader skipped.
bool LoadChannelTableFile(const QString& path, QList<ScopeChannelDef>& table, QList<int>* skippedLines = nullptr);
bool LoadBitChannelTableFile(const QString& path, QList<BitChannelDef>& table, QList<int>* skippedLines = nullptr);
// When the file opens, the table is replaced by its entries; else it stays.
void LoadBitSelectionFile(const QString& path, QList<BitSelectionEntry>& table);
// Creates or truncates the file and writes the whole table. False when it
// cannot be written.
bool SaveBitSelectionFile(const QString& path, const QList<BitSelectionEntry>& table);

}  // namespace scopefiles
