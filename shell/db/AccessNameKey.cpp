#include "shell/db/AccessNameKey.h"

#include <QList>

#include <optional>
#include <vector>

namespace accessdb {

namespace {

// --- Jet 3's marks --------------------------------------------------------------------------
//
// After the letters a Jet 3 key holds one nibble for each letter that can
// carry a mark (A C E I N O S U Y, in any case, with a mark or without; ß
// counts as the two letters SS it sorts as): 2 for one without a mark, the
// mark's code for one with. They run up to the last letter with a mark (the
// 2s after it are left out), between a nibble 0 before and a nibble 0 after,
// and a last 0 fills the byte: "Umsätze" ends in 02 26 00 (U, s, ä),
// "Bräcke" in 06 00 (ä), "Tradição" in 02 29 70 (a, i, ç, ã). A name without
// a mark ends in 00. So the marks say how many there are and where, and
// which mark each is.

constexpr int kNoMark = 2;
// A mark this table does not know: some other unit than those below.
constexpr int kOtherMark = -1;

// The mark's code (the combining character of a canonical decomposition).
int Jet3MarkCode(QChar mark)
{
    switch (mark.unicode()) {
    case 0x0300: return 3;  // grave
    case 0x0301: return 4;  // acute
    case 0x0302: return 5;  // circumflex
    case 0x0308: return 6;  // diaeresis
    case 0x0303: return 7;  // tilde
    case 0x030A: return 8;  // ring
    case 0x0327: return 9;  // cedilla
    default: return kOtherMark;
    }
}

bool Jet3CarriesMark(QChar letter)
{
    return QStringLiteral("ACEINOSUY").contains(letter.toUpper());
}

// Whether a unit of the key is what a letter's unit asks.
bool UnitFits(int wanted, int unit)
{
    return wanted == kOtherMark ? unit > Jet3MarkCode(QChar(0x0327)) : unit == wanted;
}

// The units of Jet 3's marks (rest: the key's bytes after the letters);
// nothing when they are not what the engine writes.
std::optional<QList<int>> Jet3Units(const QByteArray& rest)
{
    QList<int> nibbles;
    for (const char byte : rest)
        nibbles << (quint8(byte) >> 4) << (quint8(byte) & 0x0F);
    if (nibbles.size() < 2 || nibbles[0] != 0)
        return std::nullopt;
    QList<int> units;
    qsizetype at = 1;
    while (at < nibbles.size() && nibbles[at] != 0)
        units << nibbles[at++];
    // The closing nibble, then at most the one that fills its byte; no unit of 1, no 2 last.
    if (at == nibbles.size() || nibbles.size() - at > 2 || nibbles.last() != 0)
        return std::nullopt;
    if (!units.isEmpty() && units.last() == kNoMark)
        return std::nullopt;
    for (const int unit : units)
        if (unit < kNoMark)
            return std::nullopt;
    return units;
}

// --- the letters ------------------------------------------------------------------------------

// The bytes a letter, digit or some other character of a name adds to the
// letters of its key (case counts for nothing), as the sample files hold
// them; empty for a character not known here.
QByteArray SortCode(SortOrder order, QChar c)
{
    const char16_t u = c.toUpper().unicode();
    if (order == SortOrder::Jet3) {
        static const char kLetters[] = "\x60\x61\x62\x64\x66\x67\x68\x69\x6A\x6B\x6C\x6D\x6F\x70\x72\x73\x74\x75\x76"
                                       "\x77\x78\x7A\x7B\x7C\x7D\x7E";
        if (u >= u'A' && u <= u'Z')
            return QByteArray(1, kLetters[u - u'A']);
        if (u >= u'0' && u <= u'9')
            return QByteArray(1, char(0x56 + (u - u'0')));
        switch (u) {
        case u' ': return QByteArray("\x11");
        case u'&': return QByteArray("\x17");
        case u'\'': return QByteArray("\x18");
        case u'(': return QByteArray("\x19");
        case u')': return QByteArray("\x1A");
        case u',': return QByteArray("\x1D");
        case u'-': return QByteArray("\x1E");
        case u'.': return QByteArray("\x1F");
        case u'/': return QByteArray("\x20");
        case u'\u00DF': return QByteArray("\x76\x76");  // ß sorts as SS
        default: return QByteArray();
        }
    }
    // K and Z are in none of the sample files' names.
    static const char kLetters[] = "\x4A\x4C\x4D\x4F\x51\x53\x55\x57\x59\x5B\x00\x5E\x60\x62\x64\x66\x68\x69\x6B"
                                   "\x6D\x6F\x71\x73\x75\x76\x00";
    if (u >= u'A' && u <= u'Z')
        return kLetters[u - u'A'] ? QByteArray(1, kLetters[u - u'A']) : QByteArray();
    if (u >= u'0' && u <= u'9')
        return QByteArray(1, char(0x36 + 2 * (u - u'0')));
    switch (u) {
    case u' ': return QByteArray("\x07");
    case u'_': return QByteArray("\x2B\x03");
    case u'~': return QByteArray("\x2B\x0F");
    default: return QByteArray();
    }
}

// One character of a name as its key holds it.
struct KeyChar {
    QByteArray code;   // its bytes among the letters; empty: a character not known here
    QList<int> units;  // Jet 3: its mark units (kNoMark, a mark's code, kOtherMark)
    bool marked = false;
};

// A known character; a known letter with a mark ("ä" as A, "Õ" as O: the
// first character of its canonical decomposition), which in Jet 3 must be
// one that carries a mark; anything else is unknown (no code).
KeyChar KeyCharOf(SortOrder order, QChar c)
{
    KeyChar key;
    key.code = SortCode(order, c);
    if (!key.code.isEmpty()) {
        if (order == SortOrder::Jet3 && c.unicode() == 0xDF)
            key.units = {kNoMark, kNoMark};  // as SS
        else if (order == SortOrder::Jet3 && c.isLetter() && Jet3CarriesMark(c))
            key.units = {kNoMark};
        return key;
    }
    if (c.unicode() < 0x80 || c.decompositionTag() != QChar::Canonical)
        return key;
    const QString parts = c.decomposition();
    if (parts.isEmpty() || parts[0].unicode() >= 0x80 || !parts[0].isLetter())
        return key;
    if (order == SortOrder::Jet3) {
        if (parts.size() != 2 || !Jet3CarriesMark(parts[0]))
            return key;
        key.units << Jet3MarkCode(parts[1]);
    }
    key.code = SortCode(order, parts[0]);
    key.marked = !key.code.isEmpty();
    if (!key.marked)
        key.units.clear();
    return key;
}

// Whether letters hold code at j.
bool CodeAt(const QByteArray& letters, qsizetype j, const QByteArray& code)
{
    return j + code.size() <= letters.size() && QByteArrayView(letters).sliced(j, code.size()) == code;
}

// runs[j * (m + 1) + k]: letters [j, k) are known characters' codes and nothing else.
std::vector<char> KnownRuns(SortOrder order, const QByteArray& letters)
{
    static const QString kKnown = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 &'(),-./_~");
    QList<QByteArray> codes;
    for (const QChar c : kKnown)
        if (const QByteArray code = SortCode(order, c); !code.isEmpty())
            codes << code;
    const qsizetype m = letters.size();
    std::vector<char> runs(size_t((m + 1) * (m + 1)), 0);
    for (qsizetype j = 0; j <= m; ++j) {
        runs[size_t(j * (m + 1) + j)] = 1;
        for (qsizetype k = j; k < m; ++k) {
            if (!runs[size_t(j * (m + 1) + k)])
                continue;
            for (const QByteArray& code : codes)
                if (CodeAt(letters, k, code))
                    runs[size_t(j * (m + 1) + k + code.size())] = 1;
        }
    }
    return runs;
}

// Whether the name's characters can stand for the letters and mark units of
// a key in order: a known character by its code exactly and by its units
// (after the key's last unit only letters without a mark); an unknown one by
// bytes of its own: none (a sign the sort order leaves out) or bytes that
// are not only known codes, and by any units between its neighbours'. So an
// unknown character matches only what its neighbours leave for it: a known
// letter changed into one ("Uµsätze") leaves its code to nobody, and fails.
bool Aligns(const QList<KeyChar>& chars, const QByteArray& letters, const QList<int>& units,
            const std::vector<char>& knownRuns)
{
    const qsizetype m = letters.size();
    const qsizetype n = units.size();
    const auto at = [n](qsizetype j, qsizetype u) { return size_t(j * (n + 1) + u); };
    std::vector<char> reach(size_t((m + 1) * (n + 1)), 0);
    reach[at(0, 0)] = 1;
    for (const KeyChar& c : chars) {
        std::vector<char> next(reach.size(), 0);
        for (qsizetype j = 0; j <= m; ++j) {
            if (!c.code.isEmpty()) {
                if (!CodeAt(letters, j, c.code))
                    continue;
                for (qsizetype u = 0; u <= n; ++u) {
                    if (!reach[at(j, u)])
                        continue;
                    qsizetype v = u;
                    bool fits = true;
                    for (const int wanted : c.units) {
                        if (v < n)
                            fits = fits && UnitFits(wanted, units[v++]);
                        else
                            fits = fits && wanted == kNoMark;
                    }
                    if (fits)
                        next[at(j + c.code.size(), v)] = 1;
                }
                continue;
            }
            qsizetype first = 0;
            while (first <= n && !reach[at(j, first)])
                ++first;
            if (first > n)
                continue;
            for (qsizetype k = j; k <= m; ++k) {
                if (k > j && knownRuns[size_t(j * (m + 1) + k)])
                    continue;
                for (qsizetype v = first; v <= n; ++v)
                    next[at(k, v)] = 1;
            }
        }
        reach.swap(next);
    }
    return reach[at(m, n)] != 0;
}

}  // namespace

NameKey CompareNameKey(SortOrder order, quint32 parentId, const QString& name, const QByteArray& key)
{
    QByteArray head("\x7F", 1);
    const quint32 sortable = parentId ^ 0x80000000u;  // the sign bit flipped: negative ids sort first
    for (int shift = 24; shift >= 0; shift -= 8)
        head.append(char(sortable >> shift));
    head.append('\x7F');
    if (!key.startsWith(head))
        return NameKey::Differs;
    const QByteArray text = key.mid(head.size());
    const bool jet3 = order == SortOrder::Jet3;
    // The letters end where what follows them begins: in Jet 3 at the first
    // byte below 0x10 (the marks' first nibble is 0; no letter's code is so
    // low), in Jet 4 at the first byte below 3.
    const quint8 below = jet3 ? 0x10 : 0x03;
    qsizetype end = 0;
    while (end < text.size() && quint8(text[end]) >= below)
        ++end;
    const QByteArray letters = text.left(end);
    const QByteArray rest = text.mid(end);
    const QByteArray plainEnd = jet3 ? QByteArray(1, '\0') : QByteArray("\x01\x00", 2);
    QList<int> units;
    if (jet3) {
        const std::optional<QList<int>> read = Jet3Units(rest);
        if (!read)
            return NameKey::Differs;
        units = *read;
    }
    QList<KeyChar> chars;
    bool unknown = false;
    bool marked = false;  // a known letter with a mark: it leaves a mark after the letters
    for (const QChar c : name) {
        chars << KeyCharOf(order, c);
        unknown = unknown || chars.last().code.isEmpty();
        marked = marked || chars.last().marked;
    }
    // Jet 4's marks are not read here (no sample file holds one): a name with
    // a mark must have something after its letters, one of known characters
    // only nothing.
    if (!jet3 && (marked ? rest == plainEnd : !unknown && rest != plainEnd))
        return NameKey::Differs;
    // Needed only where an unknown character may take bytes.
    const std::vector<char> knownRuns = unknown ? KnownRuns(order, letters) : std::vector<char>();
    if (unknown) {
        // A key made of known characters' codes only, with nothing after
        // them, is no key of a name with an unknown character: it has a
        // code of its own.
        qsizetype before = 0, after = 0;
        for (qsizetype i = 0; i < chars.size() && !chars[i].code.isEmpty(); ++i)
            before += chars[i].code.size();
        for (qsizetype i = chars.size() - 1; i >= 0 && !chars[i].code.isEmpty(); --i)
            after += chars[i].code.size();
        if (before + after <= letters.size() && rest == plainEnd
            && knownRuns[size_t(before * (letters.size() + 1) + letters.size() - after)])
            return NameKey::Differs;
    }
    if (!Aligns(chars, letters, units, knownRuns))
        return NameKey::Differs;
    return unknown ? NameKey::Unknown : NameKey::Matches;
}

}  // namespace accessdb
