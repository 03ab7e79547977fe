#include "shell/db/AccessImport.h"

#include "shell/db/AccessNameKey.h"
#include "platform/RegularFile.h"
#include "shell/db/DbLog.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <mdbtools.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>
#include <vector>

namespace accessdb {

namespace {

// Text cells longer than this cannot be held (mdbtools copies a field's text
// into a buffer of this size); such a table is refused rather than cut.
constexpr size_t kBindBytes = 256 * 1024;
// The catalog's fields are names (of 64 letters at most) and numbers; mdbtools
// works in buffers of the binding's size for every field it reads, so the
// catalog is read with a small one.
constexpr size_t kCatalogBindBytes = 4096;
// A catalog entry's id: the page of a table's definition in its low 24 bits.
constexpr unsigned long kPageBits = 0x00FFFFFF;
// The flags that mark a catalog entry as one of the engine's own (mdbtools
// leaves such tables out as system tables).
constexpr unsigned kSystemFlags = 0x80000002;
// The page of the catalog (MSysObjects) itself.
constexpr unsigned long kCatalogPage = 2;
// Bytes 4..19 of an Access file.
constexpr char kJetMagic[] = "Standard Jet DB";
constexpr char kAceMagic[] = "Standard ACE DB";
constexpr qint64 kMagicOffset = 4;

// Day 0 of Access dates.
const QDate kDayZero(1899, 12, 30);

QString Quoted(const QString& identifier)
{
    QString quoted = identifier;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A float as the shortest decimal that reads back as the same float (0.15f is
// 0.15, not 0.15000000596046448), then as a double.
double SingleValue(float value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::strtod(std::string(text, result.ptr).c_str(), nullptr);
}

int Bind(sqlite3_stmt* statement, int index, int type, const QVariant& cell)
{
    if (!cell.isValid() || cell.isNull())
        return sqlite3_bind_null(statement, index);
    if (type == kDateTime && cell.typeId() == QMetaType::Double) {
        const QString text = DateText(cell.toDouble());
        if (text.isEmpty())
            return sqlite3_bind_double(statement, index, cell.toDouble());  // kept as the number it is
        const QByteArray utf8 = text.toUtf8();
        return sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    if (type == kBoolean)
        return sqlite3_bind_int64(statement, index, cell.toLongLong() != 0 ? 1 : 0);
    switch (cell.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int64(statement, index, cell.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, cell.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = cell.toByteArray();
        return sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray utf8 = cell.toString().toUtf8();
        return sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    }
}

// The partial file of an import and the files the database keeps beside it.
void RemovePartial(const QString& partial)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(partial + QLatin1String(suffix));
}

bool Exec(sqlite3* db, const char* sql, QString* error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    *error = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    return false;
}

// mdbtools' reading of an Access file.
class MdbSource : public Source {
public:
    explicit MdbSource(MdbHandle* mdb) : m_mdb(mdb)
    {
        mdb_set_bind_size(m_mdb, kBindBytes);
        mdb_set_boolean_fmt_numbers(m_mdb);
    }
    ~MdbSource() override
    {
        CloseTable();
        mdb_close(m_mdb);
    }

    // The file's list of tables: the table MSysObjects on page 2. False, with
    // *error set, when it cannot be read, and also (*damaged set) when it
    // cannot be read whole: mdbtools stops at the first page it cannot read,
    // so a file cut short would seem to hold fewer tables, or none. Read here
    // rather than by mdb_read_catalog, which also parses the properties of
    // every object and never ends on a file whose property pages are cut off;
    // the import needs only the names and pages of the tables.
    bool ReadCatalog(QString* error, bool* damaged)
    {
        *damaged = false;
        MdbCatalogEntry catalog = {};
        catalog.mdb = m_mdb;
        catalog.object_type = MDB_TABLE;
        catalog.table_pg = 2;
        std::snprintf(catalog.object_name, sizeof catalog.object_name, "%s", "MSysObjects");
        MdbTableDef* table = mdb_read_table(&catalog);
        if (!table || !mdb_read_columns(table)) {
            if (table)
                mdb_free_tabledef(table);
            // The file starts as an Access database does: its pages are damaged.
            *error = QStringLiteral("its list of tables cannot be read");
            *damaged = true;
            return false;
        }
        // Read while the definition's last page is the current one, as libmdb expects.
        const unsigned indexes = table->num_idxs;
        bool indexesPlausible = true;
        const unsigned long namesIndex = NamesIndexPage(table, &indexesPlausible);
        enum { kId, kName, kType, kFlags, kParentId, kFields };
        const char* const names[kFields] = {"Id", "Name", "Type", "Flags", "ParentId"};
        std::vector<std::vector<char>> fields(kFields, std::vector<char>(kCatalogBindBytes, '\0'));
        mdb_set_bind_size(m_mdb, kCatalogBindBytes);
        bool bound = true;
        for (int f = 0; f < kFields; ++f)
            bound = bound && mdb_bind_column_by_name(table, const_cast<char*>(names[f]), fields[f].data(), nullptr) > 0;
        unsigned rows = 0;
        std::vector<CatalogRow> entries;
        if (bound) {
            mdb_rewind_table(table);
            while (mdb_fetch_row(table)) {
                ++rows;
                CatalogRow row;
                row.id = std::strtoul(fields[kId].data(), nullptr, 10);
                row.name = QString::fromUtf8(fields[kName].data());
                row.type = std::atoi(fields[kType].data());
                row.flags = int(std::strtol(fields[kFlags].data(), nullptr, 10));
                row.parentId = quint32(std::strtol(fields[kParentId].data(), nullptr, 10));
                // Where the row lies (after any forwarding), as the index of names points at it.
                row.page = table->cur_phys_pg;
                row.row = table->cur_row - 1;
                entries.push_back(row);
            }
        }
        mdb_set_bind_size(m_mdb, kBindBytes);
        const unsigned count = table->num_rows;
        mdb_free_tabledef(table);
        if (!bound) {
            *error = QStringLiteral("its list of tables cannot be read");
            return false;
        }
        if (rows != count) {
            *error = QStringLiteral("its list of tables is damaged: %1 of its %2 entries could be read").arg(rows).arg(count);
            *damaged = true;
            return false;
        }
        // Every entry as the format writes it, or the file is damaged: a bit
        // changed in an entry would otherwise drop a table, rename it, or fill
        // it with another table's rows, and the import would look whole.
        QString problem = CatalogProblem(entries);
        // A definition that names more indexes than the engine gives a table
        // cannot say where the index of names is: its names would go unchecked.
        if (problem.isEmpty() && !indexesPlausible)
            problem = QStringLiteral("its definition names %1 indexes").arg(indexes);
        // Every catalog the engine writes has its index of names: one that
        // cannot be found is damaged, and its names cannot be checked.
        if (problem.isEmpty() && namesIndex == 0)
            problem = QStringLiteral("its index of names cannot be found");
        if (problem.isEmpty())
            problem = NameProblem(entries, namesIndex);
        if (!problem.isEmpty()) {
            *error = QStringLiteral("its list of tables is damaged: %1").arg(problem);
            *damaged = true;
            return false;
        }
        for (const CatalogRow& row : entries) {
            if (row.type != MDB_TABLE)
                continue;
            auto entry = std::make_unique<MdbCatalogEntry>();
            *entry = {};
            entry->mdb = m_mdb;
            std::snprintf(entry->object_name, sizeof entry->object_name, "%s", row.name.toUtf8().constData());
            entry->object_type = MDB_TABLE;
            entry->table_pg = row.id & kPageBits;
            entry->flags = row.flags;
            m_entries.push_back(std::move(entry));
        }
        return true;
    }

private:
    struct CatalogRow {
        unsigned long id = 0;  // a table's: its definition page; other objects' carry high bits
        QString name;
        int type = 0;
        int flags = 0;
        quint32 parentId = 0;
        unsigned long page = 0;  // the data page and row that hold the entry
        unsigned row = 0;
    };

    // The object types the catalog's Type field takes: 1 a table of the file,
    // 2 the database, 3 a container, 4 and 6 linked tables, 5 a query, 7 and 8
    // (relationships) further objects of the engine; forms, macros, reports,
    // modules, users, database documents and data access pages as negative numbers.
    static bool IsObjectType(int type)
    {
        static const int kTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, -32768, -32766, -32764, -32761, -32758, -32757, -32756};
        return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
    }

    static bool IsUsableName(const QString& name)
    {
        if (name.isEmpty())
            return false;
        for (const QChar c : name) {
            // A control character, or bytes that were no text.
            if (c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter)
                return false;
        }
        return true;
    }

    // True when page holds a table definition.
    bool IsTableDefinition(unsigned long page)
    {
        return page > 0 && mdb_read_pg(m_mdb, page) > 0 && m_mdb->pg_buf[0] == MDB_PAGE_TABLE;
    }

    // What is wrong with the catalog's entries, or nothing.
    QString CatalogProblem(const std::vector<CatalogRow>& catalog)
    {
        QSet<unsigned long> pages;
        for (const CatalogRow& row : catalog) {
            const QString which = QStringLiteral("entry \"%1\"").arg(row.name);
            if (!IsObjectType(row.type))
                return QStringLiteral("%1 has the object type %2, which Access does not define").arg(which).arg(row.type);
            if (!IsUsableName(row.name))
                return QStringLiteral("an entry's name is empty or holds control characters");
            const unsigned long page = row.id & kPageBits;
            if (row.type == MDB_TABLE) {
                // The catalog's own entry names page 2; no other table does.
                const bool catalogItself = row.name == QLatin1String("MSysObjects");
                if ((page == kCatalogPage) != catalogItself)
                    return QStringLiteral("%1 names the page of the list of tables").arg(which);
                if (pages.contains(page))
                    return QStringLiteral("%1 names the page of another table").arg(which);
                pages.insert(page);
                if (!IsTableDefinition(page))
                    return QStringLiteral("%1 names page %2, which holds no table definition").arg(which).arg(page);
                // The engine's own tables are named MSys... (or f_..._Data, an
                // attachment's) and flagged as system tables, which the import
                // leaves out; a user's table is neither. A flag that does not
                // match the name would drop a table, or import one of the engine's.
                const bool system = (unsigned(row.flags) & kSystemFlags) != 0;
                const bool systemName = row.name.startsWith(QLatin1String("MSys")) || row.name.startsWith(QLatin1String("f_"));
                if (system != systemName && (system || row.name.startsWith(QLatin1String("MSys"))))
                    return QStringLiteral("%1 is %2").arg(which, system ? QStringLiteral("flagged as a table of the engine but not named as one")
                                                                       : QStringLiteral("named as a table of the engine but not flagged as one"));
            } else if ((row.id >> 24) == 0 && page != 0 && IsTableDefinition(page)) {
                // Other objects carry high bits in their id; a table's page here is a table whose type changed.
                return QStringLiteral("%1 of type %2 names the table definition on page %3").arg(which).arg(row.type).arg(page);
            }
        }
        return QString();
    }

    // --- the catalog's index of names -------------------------------------------------------
    //
    // The catalog keeps each name once, but the engine also keeps an index
    // on (ParentId, Name) whose leaves hold a sort key of every entry's name
    // and point at its row. A bit changed in a name, or in the offsets that
    // say where the name lies in its row, gives a name whose key is not the
    // one the index holds for that row. The keys of text are the engine's
    // sort order: without regard to case, so a name's case cannot be checked.
    // libmdb reads the index's definition; its leaves are read here, as
    // libmdb's own walk of an index ends the process on a deep chain of
    // pages and gives no keys.

    // The page of the catalog's index on (ParentId, Name), or 0 when it has
    // none. *plausible false: the definition's counts are none a table has.
    static unsigned long NamesIndexPage(MdbTableDef* table, bool* plausible)
    {
        // The engine gives a table at most 32 indexes (and the catalog 2):
        // a count past that is a damaged definition, whose index entries
        // libmdb would read from bytes that hold none.
        constexpr unsigned kMaxIndexes = 32;
        *plausible = table->num_idxs <= kMaxIndexes && table->num_real_idxs <= table->num_idxs;
        if (!*plausible)
            return 0;
        if (!table->indices)
            mdb_read_indices(table);
        if (!table->indices)
            return 0;
        for (unsigned i = 0; i < table->indices->len; ++i) {
            const auto* index = static_cast<const MdbIndex*>(g_ptr_array_index(table->indices, i));
            if (index->num_keys != 2 || index->key_col_order[0] != MDB_ASC || index->key_col_order[1] != MDB_ASC)
                continue;
            const auto column = [table](int number) {
                return number >= 1 && unsigned(number) <= table->num_cols
                           ? QByteArray(static_cast<MdbColumn*>(g_ptr_array_index(table->columns, number - 1))->name)
                           : QByteArray();
            };
            if (column(index->key_col_num[0]) == "ParentId" && column(index->key_col_num[1]) == "Name")
                return index->first_pg;
        }
        return 0;
    }

    bool IsJet3() const { return m_mdb->f->jet_version == MDB_VER_JET3; }

    // A page as mdbtools reads it (decrypted where the file is); false when
    // the file does not hold it whole.
    bool ReadPage(unsigned long page, QByteArray* bytes)
    {
        const auto size = m_mdb->fmt->pg_size;
        if (page == 0 || mdb_read_pg(m_mdb, page) != size)
            return false;
        *bytes = QByteArray(reinterpret_cast<const char*>(m_mdb->pg_buf), qsizetype(size));
        return true;
    }

    static quint32 Byte(const QByteArray& b, qsizetype at) { return quint8(b[at]); }

    // A walk of the index of names, bounded by the catalog it indexes: each
    // entry must point at a row of the catalog (after any forwarding), each
    // row at most once, and no more pages are read than so many entries
    // need. A damaged or hostile index is refused at its first wrong entry,
    // without keeping more than the catalog's keys.
    struct IndexWalk {
        QSet<quint64> rows;                         // where the catalog's rows lie, (page << 8 | row)
        std::map<quint64, QByteArray> keys;         // row -> its key
        std::map<unsigned long, QByteArray> pages;  // data pages read to follow forwarded rows
        QSet<unsigned long> seen;                   // index pages read
        qsizetype maxPages = 0;
        QString problem;
    };

    // The leaf entries of the index below page into walk->keys. False (with
    // walk->problem) when a page is no index page, its entries do not fit
    // it, or an entry points at no row of the catalog.
    bool ReadIndexPages(unsigned long page, int depth, IndexWalk* walk)
    {
        constexpr int kMaxDepth = 8;
        const auto fail = [walk](const char* problem) {
            walk->problem = QString::fromLatin1(problem);
            return false;
        };
        if (depth > kMaxDepth || walk->seen.contains(page))
            return fail("its index of names cannot be read");
        if (walk->seen.size() >= walk->maxPages)
            return fail("its index of names is longer than its list of tables");
        walk->seen.insert(page);
        QByteArray bytes;
        if (!ReadPage(page, &bytes))
            return fail("its index of names cannot be read");
        const bool leaf = Byte(bytes, 0) == 0x04;
        if (!leaf && Byte(bytes, 0) != 0x03)
            return fail("its index of names cannot be read");
        // The bits of the mask mark where each entry ends; entries after the
        // first leave out the bytes they share with the first.
        const qsizetype maskAt = IsJet3() ? 0x16 : 0x1B;
        const qsizetype entriesAt = IsJet3() ? 0xF8 : 0x1E0;
        const qsizetype shared = qsizetype(Byte(bytes, IsJet3() ? 0x14 : 0x18));
        const qsizetype pointer = leaf ? 4 : 8;  // the row's page and number, and a node's child page
        QByteArray prefix;
        qsizetype start = 0;
        for (qsizetype bit = 0; bit < (entriesAt - maskAt) * 8; ++bit) {
            if (!(Byte(bytes, maskAt + bit / 8) & (1u << (bit % 8))))
                continue;
            if (entriesAt + bit > bytes.size())
                return fail("its index of names cannot be read");
            QByteArray entry = bytes.mid(entriesAt + start, bit - start);
            if (start == 0)
                prefix = entry.left(shared);
            else
                entry.prepend(prefix);
            start = bit;
            if (entry.size() < pointer)
                return fail("its index of names cannot be read");
            const qsizetype at = entry.size() - pointer;
            if (leaf) {
                const quint64 pointed = quint64(Byte(entry, at) << 16 | Byte(entry, at + 1) << 8 | Byte(entry, at + 2)) << 8
                                        | Byte(entry, at + 3);
                quint64 row = 0;
                if (!Forwarded(pointed, &row, &walk->pages) || !walk->rows.contains(row))
                    return fail("its index of names points at no entry");
                if (!walk->keys.emplace(row, entry.left(at)).second)
                    return fail("its index of names holds an entry twice");
            } else {
                const unsigned long child = Byte(entry, at + 4) << 24 | Byte(entry, at + 5) << 16
                                            | Byte(entry, at + 6) << 8 | Byte(entry, at + 7);
                if (!ReadIndexPages(child, depth + 1, walk))
                    return false;
            }
        }
        // A node's last child is kept apart from its entries.
        if (const unsigned long tail = Byte(bytes, 16) | Byte(bytes, 17) << 8 | Byte(bytes, 18) << 16 | Byte(bytes, 19) << 24;
            !leaf && tail != 0)
            return ReadIndexPages(tail, depth + 1, walk);
        return true;
    }

    // The row an index entry points at, where the row was moved to another
    // page (its old place then holds the new one's page and number).
    bool Forwarded(quint64 pointer, quint64* row, std::map<unsigned long, QByteArray>* pages)
    {
        const unsigned long page = pointer >> 8;
        const unsigned number = pointer & 0xFF;
        auto found = pages->find(page);
        if (found == pages->end()) {
            QByteArray bytes;
            if (!ReadPage(page, &bytes))
                return false;
            found = pages->emplace(page, bytes).first;
        }
        const QByteArray& bytes = found->second;
        const qsizetype countAt = IsJet3() ? 8 : 12;
        const unsigned count = Byte(bytes, countAt) | Byte(bytes, countAt + 1) << 8;
        if (Byte(bytes, 0) != MDB_PAGE_DATA || number >= count || countAt + 4 + 2 * qsizetype(number) > bytes.size())
            return false;
        const quint32 offset = Byte(bytes, countAt + 2 + 2 * number) | Byte(bytes, countAt + 3 + 2 * number) << 8;
        const qsizetype at = offset & 0x1FFF;
        *row = pointer;
        if ((offset & 0x4000) && at + 4 <= bytes.size())
            *row = quint64(Byte(bytes, at + 1) | Byte(bytes, at + 2) << 8 | Byte(bytes, at + 3) << 16) << 8 | Byte(bytes, at);
        return true;
    }

    // What is wrong with the entries' names as the index of names holds
    // them, or nothing. The General sort order (CompareNameKey) is the
    // file's when the names the engine gives every file (the catalog's own,
    // and those of the containers of tables, databases and relationships)
    // have the keys it gives them; a file sorted otherwise (another
    // language's order) is not checked by name. Every entry must be in the
    // index whatever its order.
    QString NameProblem(const std::vector<CatalogRow>& catalog, unsigned long indexPage)
    {
        IndexWalk walk;
        for (const CatalogRow& row : catalog)
            walk.rows.insert(quint64(row.page) << 8 | row.row);
        // Each page holds one entry at least; a node above every few leaves.
        walk.maxPages = 2 * qsizetype(catalog.size()) + 8;
        if (!ReadIndexPages(indexPage, 0, &walk))
            return walk.problem;
        const std::map<quint64, QByteArray>& keys = walk.keys;
        std::vector<const QByteArray*> rowKeys;
        for (const CatalogRow& row : catalog) {
            const auto found = keys.find(quint64(row.page) << 8 | row.row);
            if (found == keys.end())
                return QStringLiteral("entry \"%1\" is not in its index of names").arg(row.name);
            rowKeys.push_back(&found->second);
        }
        const auto compare = [this](const CatalogRow& row, const QByteArray& key) {
            return CompareNameKey(IsJet3() ? SortOrder::Jet3 : SortOrder::Jet4, row.parentId, row.name, key);
        };
        static const QStringList kEngineNames = {QStringLiteral("MSysObjects"), QStringLiteral("Tables"),
                                                 QStringLiteral("Databases"), QStringLiteral("Relationships")};
        int known = 0;
        for (size_t i = 0; i < catalog.size(); ++i) {
            if (kEngineNames.contains(catalog[i].name)
                && compare(catalog[i], *rowKeys[i]) == NameKey::Matches)
                ++known;
        }
        if (known != kEngineNames.size())
            return QString();
        for (size_t i = 0; i < catalog.size(); ++i) {
            if (compare(catalog[i], *rowKeys[i]) == NameKey::Differs)
                return QStringLiteral("entry \"%1\" differs from its index of names").arg(catalog[i].name);
        }
        return QString();
    }

public:
    bool NextTable(Table* table) override
    {
        CloseTable();
        while (m_nEntry < m_entries.size()) {
            MdbCatalogEntry* entry = m_entries[m_nEntry++].get();
            if (mdb_is_system_table(entry))
                continue;
            const QString name = QString::fromUtf8(entry->object_name);
            m_pTable = mdb_read_table(entry);
            if (!m_pTable || !mdb_read_columns(m_pTable)) {
                m_strError = QStringLiteral("table %1 cannot be read").arg(name);
                m_strFailedTable = name;
                return false;
            }
            table->name = name;
            table->columns.clear();
            m_buffers.assign(m_pTable->num_cols, std::vector<char>(kBindBytes, '\0'));
            m_lengths.assign(m_pTable->num_cols, 0);
            for (unsigned c = 0; c < m_pTable->num_cols; ++c) {
                auto* column = static_cast<MdbColumn*>(g_ptr_array_index(m_pTable->columns, c));
                table->columns.append({QString::fromUtf8(column->name), column->col_type});
                mdb_bind_column(m_pTable, int(c) + 1, m_buffers[c].data(), &m_lengths[c]);
            }
            mdb_rewind_table(m_pTable);
            m_nRows = 0;
            return true;
        }
        return false;
    }

    bool NextRow(Row* row) override
    {
        if (!m_pTable)
            return false;
        if (!mdb_fetch_row(m_pTable)) {
            // The table's own count says whether every row came.
            if (m_nRows != m_pTable->num_rows) {
                m_strError = QStringLiteral("table %1: %2 of its %3 rows could be read")
                                 .arg(QString::fromUtf8(m_pTable->name))
                                 .arg(m_nRows)
                                 .arg(m_pTable->num_rows);
                m_strFailedTable = QString::fromUtf8(m_pTable->name);
            }
            return false;
        }
        ++m_nRows;
        row->clear();
        for (unsigned c = 0; c < m_pTable->num_cols; ++c) {
            auto* column = static_cast<MdbColumn*>(g_ptr_array_index(m_pTable->columns, c));
            QVariant cell;
            if (!Cell(column, c, &cell))
                return false;
            row->append(cell);
        }
        return true;
    }

    QString Error() const override { return m_strError; }
    QString FailedTable() const override { return m_strFailedTable; }

private:
    // The cell of the row just fetched. False, with the error set, for a text
    // longer than the binding can hold.
    bool Cell(MdbColumn* column, unsigned c, QVariant* cell)
    {
        const char* text = m_buffers[c].data();
        if (column->col_type == MDB_BOOL) {
            // A boolean has no empty state: its value is the row's null bit.
            *cell = qint64(text[0] == '1' ? 1 : 0);
            return true;
        }
        if (column->cur_value_len == 0)
            return true;  // empty: an invalid QVariant
        const unsigned char* raw = m_mdb->pg_buf + column->cur_value_start;
        switch (column->col_type) {
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
        case MDB_COMPLEX:
            *cell = QByteArray(text).toLongLong();
            return true;
        case MDB_FLOAT:
            *cell = SingleValue(mdb_get_single(m_mdb->pg_buf, column->cur_value_start));
            return true;
        case MDB_DOUBLE:
        case MDB_DATETIME:
            // The number itself: mdbtools' text of it depends on the locale and
            // knows no dates before 1900.
            *cell = mdb_get_double(m_mdb->pg_buf, column->cur_value_start);
            return true;
        case MDB_MONEY: {
            bool ok = false;
            const double value = QByteArray(text).toDouble(&ok);
            *cell = ok ? QVariant(value) : QVariant(QString::fromUtf8(text));
            return true;
        }
        case MDB_BINARY:
            *cell = QByteArray(reinterpret_cast<const char*>(raw), column->cur_value_len);
            return true;
        case MDB_OLE: {
            QByteArray bytes;
            const bool whole = ReadLongValue(column, &bytes);
            *cell = bytes;
            return whole;
        }
        default: {
            const size_t length = size_t(m_lengths[c]);
            if (length + 1 >= kBindBytes) {
                m_strError = QStringLiteral("table %1: a text of column %2 is longer than %3 bytes")
                                 .arg(QString::fromUtf8(m_pTable->name), QString::fromUtf8(column->name))
                                 .arg(kBindBytes - 1);
                m_strFailedTable = QString::fromUtf8(m_pTable->name);
                return false;
            }
            *cell = QString::fromUtf8(text, qsizetype(length));
            // mdbtools gives a memo's text as far as its pages go: its bytes are counted again.
            return column->col_type != MDB_MEMO || ReadLongValue(column, nullptr);
        }
        }
    }

    // The value of a memo or OLE field of the row just fetched, its bytes in
    // *bytes (none: only counted). False, with the error set, when fewer or
    // more bytes came than the field's header declares (its first four bytes,
    // below the two flag bits that say where the value is kept): a page of the
    // value is lost or damaged, and the value would be imported cut. The
    // reading stops past the declared length, so a chain of pages that runs
    // in a circle ends too. The field's binding serves as mdbtools' buffer.
    bool ReadLongValue(MdbColumn* column, QByteArray* bytes)
    {
        if (column->cur_value_len < MDB_MEMO_OVERHEAD)
            return true;  // no long value: mdbtools read nothing either
        char header[MDB_MEMO_OVERHEAD];
        std::memcpy(header, m_mdb->pg_buf + column->cur_value_start, MDB_MEMO_OVERHEAD);
        const size_t declared = size_t(quint32(mdb_get_int32(header, 0)) & 0x3FFFFFFF);
        const char* chunk = static_cast<const char*>(column->bind_ptr);
        size_t size = mdb_ole_read(m_mdb, column, header, kBindBytes);
        if (bytes)
            bytes->append(chunk, qsizetype(size));
        while (size <= declared) {
            const size_t more = mdb_ole_read_next(m_mdb, column, header);
            if (more == 0)
                break;
            if (bytes)
                bytes->append(chunk, qsizetype(more));
            size += more;
        }
        if (size == declared)
            return true;
        m_strError = QStringLiteral("table %1: a value of column %2 has %3 of its %4 bytes")
                         .arg(QString::fromUtf8(m_pTable->name), QString::fromUtf8(column->name))
                         .arg(size)
                         .arg(declared);
        m_strFailedTable = QString::fromUtf8(m_pTable->name);
        return false;
    }

    void CloseTable()
    {
        if (m_pTable)
            mdb_free_tabledef(m_pTable);
        m_pTable = nullptr;
    }

    MdbHandle* m_mdb;
    std::vector<std::unique_ptr<MdbCatalogEntry>> m_entries;  // the tables of the file, user and system
    size_t m_nEntry = 0;
    MdbTableDef* m_pTable = nullptr;
    std::vector<std::vector<char>> m_buffers;  // one binding per column
    std::vector<int> m_lengths;
    unsigned m_nRows = 0;
    QString m_strError;
    QString m_strFailedTable;
};

}  // namespace

bool IsAccessFile(const QString& path)
{
    // Read from what was opened, and only from a regular file: a pipe opened by name waits for its writer.
    QFile file;
    if (!regularfile::OpenFile(file, path))
        return false;
    const QByteArray head = file.read(kMagicOffset + qint64(sizeof kJetMagic));
    if (head.size() < kMagicOffset + qint64(sizeof kJetMagic) || head[0] != 0 || head[1] != 1)
        return false;
    const QByteArray magic = head.mid(kMagicOffset, sizeof kJetMagic);  // with its closing zero
    return magic == QByteArray(kJetMagic, sizeof kJetMagic) || magic == QByteArray(kAceMagic, sizeof kAceMagic);
}

std::unique_ptr<Source> OpenAccessFile(const QString& path, QString* error, bool* damaged)
{
    bool catalogDamaged = false;
    if (damaged)
        *damaged = false;
    // mdbtools opens by name: it is given the descriptor's own name, which
    // reopens the regular file that was looked at, never what the name
    // names by then (a pipe would hold the open up until a writer came).
    const regularfile::Opened opened = regularfile::Open(path);
    if (!opened.Regular()) {
        *error = opened.NotAFile() ? QStringLiteral("it is no regular file") : QString::fromLocal8Bit(std::strerror(opened.error));
        return nullptr;
    }
    MdbHandle* mdb = mdb_open(QByteArray("/proc/self/fd/" + QByteArray::number(opened.fd)).constData(), MDB_NOFLAGS);
    ::close(opened.fd);  // mdbtools holds a descriptor of its own
    if (!mdb) {
        *error = QStringLiteral("mdbtools cannot open it");
        return nullptr;
    }
    auto source = std::make_unique<MdbSource>(mdb);
    if (!source->ReadCatalog(error, &catalogDamaged)) {
        if (damaged)
            *damaged = catalogDamaged;
        return nullptr;
    }
    return source;
}

QString DeclaredType(int type)
{
    switch (type) {
    case kBoolean: return QStringLiteral("BOOLEAN");
    case kByte:
    case kInteger:
    case kLong:
    case kComplex: return QStringLiteral("INTEGER");
    case kCurrency: return QStringLiteral("CURRENCY");
    case kSingle: return QStringLiteral("SINGLE");
    case kDouble: return QStringLiteral("DOUBLE");
    case kDateTime: return QStringLiteral("DATETIME");
    case kBinary:
    case kOle: return QStringLiteral("BLOB");
    case kText:
    case kMemo: return QStringLiteral("TEXT COLLATE NOCASE");
    case kGuid: return QStringLiteral("TEXT");
    case kNumeric: return QStringLiteral("NUMERIC");
    default: return QString();
    }
}

QString DateText(double days)
{
    // About 3.65 million days reach the year 9999 either way.
    if (!std::isfinite(days) || std::fabs(days) > 3e6)
        return QString();
    const double whole = std::trunc(days);
    qint64 day = qint64(whole);
    qint64 seconds = std::llround(std::fabs(days - whole) * 86400.0);
    if (seconds >= 86400) {  // rounded up to the next midnight
        seconds -= 86400;
        day += 1;
    }
    const QDate date = kDayZero.addDays(day);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return QString();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                             int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
}

bool CopyTable(sqlite3* db, const Table& table, const std::function<bool(Row*)>& next, QString* error)
{
    QStringList columns;
    QStringList marks;
    for (const Column& column : table.columns) {
        const QString type = DeclaredType(column.type);
        columns << (type.isEmpty() ? Quoted(column.name) : Quoted(column.name) + QLatin1Char(' ') + type);
        marks << QStringLiteral("?");
    }
    const QByteArray create =
        QStringLiteral("CREATE TABLE %1 (%2)").arg(Quoted(table.name), columns.join(QStringLiteral(", "))).toUtf8();
    if (!Exec(db, create.constData(), error))
        return false;
    if (table.columns.isEmpty()) {
        Row ignored;
        while (next(&ignored)) {
        }
        return true;
    }

    const QByteArray insert =
        QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(Quoted(table.name), marks.join(QLatin1Char(','))).toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, insert.constData(), int(insert.size()), &statement, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    bool ok = true;
    Row row;
    while (ok && next(&row)) {
        for (int c = 0; c < table.columns.size() && ok; ++c)
            ok = Bind(statement, c + 1, table.columns[c].type, row.value(c)) == SQLITE_OK;
        ok = ok && sqlite3_step(statement) == SQLITE_DONE;
        if (!ok)
            *error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
    sqlite3_finalize(statement);
    return ok;
}

ImportResult Import(Source& source, const QString& targetPath)
{
    ImportResult result;
    result.status = ImportResult::Status::CannotWrite;
    if (QFileInfo::exists(targetPath)) {
        result.detail = QStringLiteral("%1 exists already").arg(targetPath);
        return result;
    }
    // Written beside the target and renamed at the end: a failed import
    // leaves no half database under the target's name. What an import that
    // was killed left there (the file and the database's journal beside it)
    // goes first: a journal left beside a new file would be taken for its own.
    const QString partial = targetPath + QStringLiteral(".part");
    RemovePartial(partial);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(partial).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr)
        != SQLITE_OK) {
        result.detail = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        RemovePartial(partial);
        return result;
    }

    QString error;
    bool ok = Exec(db, "BEGIN", &error);
    Table table;
    while (ok && source.NextTable(&table)) {
        qint64 rows = 0;
        const auto next = [&source, &rows](Row* row) {
            if (!source.NextRow(row))
                return false;
            ++rows;
            return true;
        };
        if (!CopyTable(db, table, next, &error)) {
            ok = false;
            result.detail = QStringLiteral("table %1: %2").arg(table.name, error);
            break;
        }
        if (!source.Error().isEmpty())
            break;
        result.tables << table.name;
        result.rows << rows;
        qCDebug(lcDb) << "imported" << table.name << rows << "rows";
    }
    if (ok && !source.Error().isEmpty()) {
        ok = false;
        result.status = ImportResult::Status::TableUnreadable;
        result.table = source.FailedTable();
        result.detail = source.Error();
    }
    ok = ok && Exec(db, "COMMIT", &error);
    if (!ok && result.detail.isEmpty())
        result.detail = error;
    if (sqlite3_close(db) != SQLITE_OK)
        ok = false;
    if (ok && !QFile::rename(partial, targetPath)) {
        ok = false;
        result.detail = QStringLiteral("%1 cannot be renamed to %2").arg(partial, targetPath);
    }
    if (!ok) {
        RemovePartial(partial);
        result.tables.clear();
        result.rows.clear();
        return result;
    }
    result.status = ImportResult::Status::Imported;
    return result;
}

ImportResult Import(const QString& accessPath, const QString& targetPath)
{
    QString error;
    bool damaged = false;
    const std::unique_ptr<Source> source = OpenAccessFile(accessPath, &error, &damaged);
    if (!source) {
        ImportResult result;
        result.status = damaged ? ImportResult::Status::Damaged : ImportResult::Status::Unreadable;
        result.detail = error;
        return result;
    }
    return Import(*source, targetPath);
}

QString NewImportPath(const QString& accessPath)
{
    // A ".part" beside a name is what a killed import left: the next import
    // removes it, so it does not take the name.
    const QFileInfo info(accessPath);
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("-imported");
    QString path = stem + QStringLiteral(".mdb");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("-%1.mdb").arg(n);
    return path;
}

}  // namespace accessdb
