/*
 * Builds the table of damaged parameter databases, each made from the good file. WriteBytes and
 * ReadBytes do every file access. Most makers take the good file's bytes and write a cut or
 * overwritten copy at the target; CopyWith instead copies the file whole and changes its schema
 * through SQLite statements. The table is built on the first call and the same vector is returned
 * after.
 */
#include "tests/support/DamagedDatabases.h"

#include <QFile>
#include <sqlite3.h>

namespace {

bool WriteBytes(const QString& target, const QByteArray& bytes)
{
    // Any earlier file at target goes first. Success needs both the open and a write of every
    // byte, so an empty array succeeds and leaves a zero-length file.
    QFile::remove(target);
    QFile file(target);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    // An unreadable good file comes back as empty bytes rather than an error, and the makers' own
    // size checks or steps then fail.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A copy of the good file changed by statements.
bool CopyWith(const QString& good, const QString& target, const char* statements)
{
    // The statements run on the written copy at target, so the good file is never opened for
    // change.
    if (!WriteBytes(target, ReadBytes(good)))
        return false;
    sqlite3* db = nullptr;
    // Both the open and the statements must succeed. sqlite3_exec stops at the first failing
    // statement, so a failed index drop fails MissingColumn as a whole.
    bool ok = sqlite3_open(QFile::encodeName(target).constData(), &db) == SQLITE_OK
              && sqlite3_exec(db, statements, nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closed even when the open failed, since sqlite3_open may still return a handle to release; a
    // null handle is a no-op.
    sqlite3_close(db);
    return ok;
}

}  // namespace

const std::vector<DamagedDatabase>& DamagedDatabases()
{
    // A function-local static, so the vector is built once and shared by every caller.
    static const std::vector<DamagedDatabase> kDamaged = {
        {"Text", [](const QString&, const QString& target) { return WriteBytes(target, "H0000\tMotor model\n"); }},
        {"Empty", [](const QString&, const QString& target) { return WriteBytes(target, QByteArray()); }},
        {"Truncated",
         [](const QString& good, const QString& target) {
             const QByteArray bytes = ReadBytes(good);
             // Files of 8192 bytes or fewer count as not makeable; otherwise the first half is
             // kept, e.g. 20000 bytes become 10000.
             return bytes.size() > 8192 && WriteBytes(target, bytes.left(bytes.size() / 2));
         }},
        {"DamagedPages",
         [](const QString& good, const QString& target) {
             // The schema at the start is whole; pages of the tables behind it are not.
             QByteArray bytes = ReadBytes(good);
             if (bytes.size() < 4 * 4096)
                 return false;
             // For a 40000-byte file, bytes 20000 to 28191 become 'Z'. The 16384-byte minimum
             // keeps the run inside the file even at the smallest size.
             bytes.replace(bytes.size() / 2, 8192, QByteArray(8192, 'Z'));
             return WriteBytes(target, bytes);
         }},
        {"AccessFile",
         [](const QString&, const QString& target) {
             // The start of a Jet 4 database (the format the file name promises).
             QByteArray bytes("\x00\x01\x00\x00Standard Jet DB\x00\x01\x00\x00\x00", 24);
             // Zero-padded to 4096 bytes in all (24 + 4072), so more than the header is present.
             bytes.append(QByteArray(4072, '\0'));
             return WriteBytes(target, bytes);
         },
         true},
        {"MissingTable",
         [](const QString& good, const QString& target) { return CopyWith(good, target, "drop table SELECTS;"); }},
        {"MissingColumn",
         [](const QString& good, const QString& target) {
             // The index is dropped before the column because SQLite refuses to drop a column that
             // an index uses.
             return CopyWith(good, target, "drop index ParameterByAddress; alter table Parameter drop column Address;");
         }},
    };
    return kDamaged;
}
