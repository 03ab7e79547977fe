/*
 * Writes and reads the motor-parameter text file and applies what was read to a dialog's rows.
 * Write joins the header line, the generation line and one RowLine per row into one string and
 * hands its UTF-8 bytes to the stream in a single call. Read decodes the bytes, splits them into
 * words and groups them into a header and four-word entries, keeping the generation record apart;
 * it changes no row. Apply takes that Content, matches entries to the caller's rows by tag, checks
 * each value with ValueOf and motorparam::FitsRecord, and sets rows and model in place.
 */
#include "drive/MotorParamFile.h"

#include "platform/TextEncoding.h"
#include "shell/core/TextNumber.h"

#include <QIODevice>
#include <QRegularExpression>

#include <algorithm>

namespace motorfile {

namespace {

const QString kModelCode = QStringLiteral("H0000");
const QString kLineEnd = QStringLiteral("\r\n");  // on every platform
const QString kHexPrefix = QStringLiteral("0x");
constexpr int kHeaderIndent = 8;    // blanks before the model's code
constexpr int kCodeGap = 3;         // blanks between a tag and its code
// Read steps by these word counts. They hold only because LabelWord makes every label one word:
// "Mt_07 H0009 Rated_voltage 0" is four words.
constexpr int kHeaderWords = 3;
constexpr int kEntryWords = 4;
// The record of the generation, written as a row no dialog has.
const QString kGenerationTag = QStringLiteral("Drive");
// Fills the code position so the generation line splits into four words like a row. Read
// recognises the line by tag and label only, never by this code.
const QString kGenerationCode = QStringLiteral("-----");
const QString kGenerationLabel = QStringLiteral("Generation");

// The words of a text, split at white space.
QStringList Words(const QString& text)
{
    // SkipEmptyParts drops the empty pieces that the header's leading blanks and the CR LF line
    // ends would otherwise leave.
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

}  // namespace

QString GenerationWord(Generation generation)
{
    return generation == Generation::Old ? QStringLiteral("old") : QStringLiteral("new");
}

QString GenerationLine(Generation generation)
{
    return kGenerationTag + QString(kCodeGap, QLatin1Char(' ')) + kGenerationCode + QLatin1Char(' ')
           + kGenerationLabel.rightJustified(kLabelWidth) + QLatin1Char(' ')
           + GenerationWord(generation).rightJustified(kValueWidth);
}

QString LabelWord(const QString& label)
{
    // Trimmed first, so " Rated voltage " becomes "Rated_voltage" with no underscores at its ends.
    // Tabs and other spaces inside become underscores too.
    QString word = label.trimmed();
    for (QChar& c : word) {
        if (c.isSpace())
            c = QLatin1Char('_');
    }
    // An empty label still yields one word, so the row keeps its four words.
    return word.isEmpty() ? QStringLiteral("_") : word;
}

QString HeaderLine(const QString& label, int model)
{
    return QString(kHeaderIndent, QLatin1Char(' ')) + kModelCode + QLatin1Char(' ')
           + LabelWord(label).rightJustified(kLabelWidth) + QLatin1Char(' ')
           + QString::number(model).rightJustified(kValueWidth);
}

QString RowLine(const MotorParamRow& row)
{
    const int value = row.record.m_nCurValue;
    const QString shown = row.record.m_strNum == motorparam::kHexTag ? motorparam::FormatHex(value)
                                                                     : QString::number(value);
    return row.record.m_strNum + QString(kCodeGap, QLatin1Char(' ')) + row.code + QLatin1Char(' ')
           + LabelWord(row.record.m_strName).rightJustified(kLabelWidth) + QLatin1Char(' ')
           + shown.rightJustified(kValueWidth);
}

bool Write(QIODevice& out, const QString& headerLabel, int model, Generation generation,
           const QList<MotorParamRow>& rows)
{
    QString text = HeaderLine(headerLabel, model) + kLineEnd + GenerationLine(generation) + kLineEnd;
    for (const MotorParamRow& row : rows)
        text += RowLine(row) + kLineEnd;
    const QByteArray bytes = text.toUtf8();
    // QIODevice::write returns -1 on error, which never equals the size, so a failed write also
    // gives false.
    return out.write(bytes) == bytes.size();
}

Content Read(QIODevice& in)
{
    Content content;
    // One byte beyond the limit is asked for, so a file of exactly kMaxFileBytes is accepted and a
    // larger one is told apart. For a larger file readable stays false and nothing else is filled.
    const QByteArray bytes = in.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes)
        return content;
    content.readable = true;
    const QStringList words = Words(textenc::Decode(bytes));
    // Past the last word the lambda gives an empty string, so a final entry that is cut short
    // still becomes an Entry with empty fields.
    const auto word = [&words](qsizetype i) { return i < words.size() ? words.at(i) : QString(); };

    int model = 0;
    // The label word is not checked. The third word must parse as the model: "H0000 Motor_model
    // 14005" gives 14005.
    content.headerOk = words.size() >= kHeaderWords && word(0) == kModelCode && textnum::ParseInt(word(2), &model);
    content.model = content.headerOk ? model : 0;
    // Entries start at the fourth word whether or not the header was sound.
    for (qsizetype i = kHeaderWords; i < words.size(); i += kEntryWords) {
        const Entry entry{word(i), word(i + 1), word(i + 2), word(i + 3)};
        // The code word is not checked. A value other than "old" or "new" leaves generation unset,
        // yet the record is still dropped. Of several such records, the last valid one wins.
        if (entry.tag == kGenerationTag && entry.label == kGenerationLabel) {
            for (Generation g : {Generation::Old, Generation::New}) {
                if (entry.value == GenerationWord(g))
                    content.generation = g;
            }
            continue;
        }
        content.entries.append(entry);
    }
    return content;
}

std::optional<int> ValueOf(const QString& tag, const QString& text)
{
    // Only the lower-case prefix counts: "0X1F" goes to LeadingNumber, which stops at the X and
    // gives 0.
    if (tag == motorparam::kHexTag && text.startsWith(kHexPrefix)) {
        const QString digits = text.mid(kHexPrefix.size());
        const auto isHexDigit = [](QChar c) {
            const QChar l = c.toLower();
            return (l >= QLatin1Char('0') && l <= QLatin1Char('9')) || (l >= QLatin1Char('a') && l <= QLatin1Char('f'));
        };
        // At least one hex digit is required: "0x" and "0xzz" give nothing. "0x1g" passes, and
        // ParseHex reads it as 16 because the g keeps its place.
        if (std::none_of(digits.cbegin(), digits.cend(), isHexDigit))
            return std::nullopt;
        return motorparam::ParseHex(digits);
    }
    return motorparam::LeadingNumber(text);
}

ImportResult Apply(const Content& content, Generation generation, QList<MotorParamRow>& rows, int& model)
{
    ImportResult result;
    // A file of the other generation is refused before the model or any row is touched. A file
    // with no generation record passes on.
    if (content.generation && *content.generation != generation) {
        result.otherGeneration = true;
        return result;
    }
    if (content.headerOk) {
        // The model is taken even when no row value is accepted later.
        model = content.model;
        result.modelTaken = true;
    }
    for (const Entry& entry : content.entries) {
        MotorParamRow* target = nullptr;
        for (MotorParamRow& row : rows) {
            // An empty tag never matches, so the empty fields of a cut-short last entry pick no
            // row.
            if (!entry.tag.isEmpty() && row.record.m_strNum == entry.tag) {
                target = &row;
                break;
            }
        }
        if (!target)
            continue;
        // Without the generation the tags alone may name another parameter.
        if (!content.generation && entry.code != target->code) {
            // The entry is listed only in misnamed, not in rejected, and the row keeps its value.
            result.misnamed.append(entry);
            continue;
        }
        const std::optional<int> value = ValueOf(entry.tag, entry.value);
        if (!value || !motorparam::FitsRecord(target->record, *value)) {
            // outOfRange is true when a number was read but FitsRecord refused it, and false when
            // ValueOf found no number.
            result.rejected.append({entry.tag, entry.value, value.has_value()});
            continue;
        }
        // A later entry with the same tag overwrites this value and is counted again.
        target->record.m_nCurValue = *value;
        ++result.rowsSet;
    }
    return result;
}

}  // namespace motorfile
