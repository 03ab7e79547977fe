#pragma once
#include <QByteArray>
#include <QString>

// The keys the index of names of an Access file's list of tables holds: a
// name's sort key in the engine's General sort order, after its parent's id.
// Whether a key is the one a name has tells whether a name read from the
// list is the one the engine wrote.
namespace accessdb {

// The General sort order of Jet 3 files, and that of Jet 4 and ACE files.
enum class SortOrder { Jet3, Jet4 };

enum class NameKey {
    Matches,  // the key is the name's (as far as a key tells: it keeps no case)
    Differs,  // the key is no key of this name
    Unknown,  // the name holds characters whose codes are not known here, and the key may be its
};

// Whether key is the index's key of an entry with this parent and name.
//
// The key is 7F, the parent's id with its sign bit flipped (4 bytes, most
// significant first), 7F, the letters, then what follows them: in Jet 3 the
// marks (see the source), in Jet 4 01 00 for a name without marks.
//
// A name of known characters only must give the key exactly, its marks
// included where they are read (Jet 3). A name with characters not known
// here is compared as far as its known characters go, and each unknown
// character stands only for what they leave: no bytes of the letters, or
// bytes that are not only known characters' codes, whatever its script; in
// Jet 3 any marks between its neighbours'.
NameKey CompareNameKey(SortOrder order, quint32 parentId, const QString& name, const QByteArray& key);

}  // namespace accessdb
