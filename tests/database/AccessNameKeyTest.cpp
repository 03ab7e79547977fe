// The keys of the index of names of an Access file's list of tables: names
// against keys as the sample files hold them (Jet 3's from the Northwind
// sample's indexes, Jet 4's from the catalog of an ACE sample), and the same
// names changed as a damaged byte changes them.
#include "shell/db/AccessNameKey.h"

#include <gtest/gtest.h>
#include <span>

namespace {

using accessdb::CompareNameKey;
using accessdb::NameKey;
using accessdb::SortOrder;

// A key: 7F, the parent's id with its sign bit flipped, 7F, then the text's bytes.
QByteArray Key(quint32 parentId, const char* hex)
{
    QByteArray key("\x7F", 1);
    const quint32 sortable = parentId ^ 0x80000000u;
    for (int shift = 24; shift >= 0; shift -= 8)
        key.append(char(sortable >> shift));
    return key + '\x7F' + QByteArray::fromHex(hex);
}

struct Row {
    const char* what;
    const char* name;  // UTF-8
    const char* key;   // the text's bytes, hex
    NameKey expected;
};

void Check(SortOrder order, std::span<const Row> rows)
{
    for (const Row& row : rows) {
        EXPECT_EQ(CompareNameKey(order, 0x0F000001, QString::fromUtf8(row.name), Key(0x0F000001, row.key)), row.expected)
            << row.what << ": " << row.name;
    }
}

// Jet 3 keeps after the letters one nibble for each letter that can carry a
// mark (A C E I N O S U Y): 2 without one, else the mark's code (grave 3,
// acute 4, circumflex 5, diaeresis 6, tilde 7, ring 8, cedilla 9), up to the
// last mark, between nibbles 0; a name without a mark ends in 00.
TEST(AccessNameKey, Jet3KeysSayHowManyMarksWhereAndWhich)
{
    const char* const umsaetze = "78 6f 76 60 77 7e 66 02 26 00";  // U M S A T Z E; U, s, ä
    const Row rows[] = {
        {"the name", "Umsätze", umsaetze, NameKey::Matches},
        {"its case (the key keeps none)", "UMSÄTZE", umsaetze, NameKey::Matches},
        {"a mark on another letter", "Ùmsätze", umsaetze, NameKey::Differs},
        {"another mark", "Umsåtze", umsaetze, NameKey::Differs},
        {"a grave for the diaeresis", "Umsàtze", umsaetze, NameKey::Differs},
        {"a mark more", "Umsätzé", umsaetze, NameKey::Differs},
        {"the mark lost", "Umsatze", umsaetze, NameKey::Differs},
        {"a mark this table does not know, where the key has none", "UmŠätze", umsaetze, NameKey::Differs},
        {"the micro sign for a letter", "Uµsätze", umsaetze, NameKey::Differs},
        {"a modifier letter for a letter", "ˆmsätze", umsaetze, NameKey::Differs},
        {"a letter of no mark Jet 3 keeps", "Umsätže", umsaetze, NameKey::Differs},
        {"a Greek letter for a letter", "Umsätζe", umsaetze, NameKey::Differs},
        // The marks' bytes as the engine never writes them.
        {"a byte more after the marks", "Umsätze", "78 6f 76 60 77 7e 66 02 26 00 00", NameKey::Differs},
        {"a placeholder last", "Umsätze", "78 6f 76 60 77 7e 66 02 26 20", NameKey::Differs},
        {"no closing nibble", "Umsätze", "78 6f 76 60 77 7e 66 02 26", NameKey::Differs},
        {"a unit of 1", "Umsätze", "78 6f 76 60 77 7e 66 02 16 00", NameKey::Differs},
        // The first letter that can carry a mark has one: the marks' first byte is 04 or 06, no letter.
        {"the first mark-carrying letter marked", "Bräcke", "61 75 60 62 6c 66 06 00", NameKey::Matches},
        {"signs and a mark", "México D.F.", "6f 66 7c 6a 62 72 11 64 1f 67 1f 04 00", NameKey::Matches},
        {"the same, its mark lost", "Mexico D.F.", "6f 66 7c 6a 62 72 11 64 1f 67 1f 04 00", NameKey::Differs},
        {"two marks side by side", "Tradição Hipermercados",
         "77 75 60 64 6a 62 60 72 11 69 6a 73 66 75 6f 66 75 62 60 64 72 76 02 29 70", NameKey::Matches},
        {"the same marks the other way", "Tradiçao Hipermercadõs",
         "77 75 60 64 6a 62 60 72 11 69 6a 73 66 75 6f 66 75 62 60 64 72 76 02 29 70", NameKey::Differs},
        {"ß as SS, two letters that carry a mark", "Heli Süßwaren GmbH & Co. KG",
         "69 66 6d 6a 11 76 78 76 76 7b 60 75 66 70 11 68 6f 61 69 11 17 11 62 72 1f 11 6c 68 02 22 60", NameKey::Matches},
        {"an apostrophe and two marks", "Gustaf's Knäckebröd",
         "68 78 76 77 60 67 18 76 11 6c 70 60 62 6c 66 61 75 72 64 02 22 22 62 26 00", NameKey::Matches},
        // ø has a code not known here: it stands for the byte the known letters leave.
        {"a letter of no known code", "Fløtemysost", "67 6d 81 77 66 6f 7d 76 72 76 77 00", NameKey::Unknown},
        {"the same, a known letter's code taken", "Fløtemysost", "67 6d 66 77 66 6f 7d 76 72 76 77 00", NameKey::Differs},
    };
    Check(SortOrder::Jet3, rows);
}

// Jet 4 ends a name without marks in 01 00; what it writes for a mark no
// sample shows, so only that there is something is read.
TEST(AccessNameKey, Jet4KeysAreReadAsFarAsTheSamplesShow)
{
    const char* const pages = "4f 4a 6d 4a 4a 4d 4d 51 6b 6b 66 4a 55 51 6b 01 00";  // DataAccessPages
    const Row rows[] = {
        {"the name", "DataAccessPages", pages, NameKey::Matches},
        {"its case", "DATAACCESSPAGES", pages, NameKey::Matches},
        {"a mark the key does not have", "DataAccessPagés", pages, NameKey::Differs},
        {"a letter changed", "DataAccessPagas", pages, NameKey::Differs},
        {"something after a name without marks", "DataAccessPages", "4f 4a 6d 4a 4a 4d 4d 51 6b 6b 66 4a 55 51 6b 01 02", NameKey::Differs},
        {"the micro sign for a letter", "DataAµcessPages", pages, NameKey::Differs},
        {"a Chinese character for a letter", "Data参cessPages", pages, NameKey::Differs},
        {"a Chinese character that leaves nothing after the letters", "Data参AccessPages", pages, NameKey::Differs},
        {"a sign of its own code", "Data_AccessPages", "4f 4a 6d 4a 2b 03 4a 4d 4d 51 6b 6b 66 4a 55 51 6b 01 00", NameKey::Matches},
    };
    Check(SortOrder::Jet4, rows);
}

}  // namespace
