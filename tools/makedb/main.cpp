// velmora-makedb: builds one parameter database from the readable sources.
//
//   velmora-makedb --schema schema.sql --data DIR --lang S|T|E --out FILE
//
// Reads groups.tsv, parameters.tsv, options.tsv and customs.tsv from DIR,
// checks them, then writes FILE.tmp (schema, then every row in one
// transaction) and renames it over FILE, so a failed run never leaves a
// half-built database behind. Exit status 0 on success, 1 on bad input or a
// database error (the message names the file and line), 2 on bad arguments.

#include "tools/makedb/ParameterData.h"

#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace {

// Filled from the command line. A language of 0 means --lang was not given.
struct Arguments {
    std::string schema;
    std::string data;
    std::string out;
    char language = 0;
};

int Usage(const char* message)
{
    std::fprintf(stderr, "velmora-makedb: %s\nusage: velmora-makedb --schema FILE --data DIR --lang S|T|E --out FILE\n",
                 message);
    return 2;
}

bool ReadText(const std::string& path, std::string* text)
{
    // Binary mode and a whole-file read hand the schema text to the database unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    *text = buffer.str();
    return true;
}

// Owns the open output database and its prepared inserts.
class Writer {
public:
    // Statements are finalized before the close, because sqlite3_close refuses a connection that
    // still has unfinalized statements. sqlite3_close on a null handle does nothing.
    ~Writer()
    {
        for (sqlite3_stmt* statement : m_statements)
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }

    // Each returns false with *error set (the database's own message).
    bool Open(const std::string& path, std::string* error)
    {
        // Creates the file if it is absent. On failure sqlite3_open_v2 usually still returns a
        // handle whose message Fail reports; only without a handle does Fail say "cannot open".
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK)
            return true;
        return Fail(path, error);
    }

    bool Exec(const std::string& sql, const std::string& where, std::string* error)
    {
        // sqlite3_exec runs each statement of the text in turn, so the whole schema file goes in
        // one call. A failure is reported with where as its prefix: the schema path, or the output
        // path for BEGIN and COMMIT.
        return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK || Fail(where, error);
    }

    sqlite3_stmt* Prepare(const char* sql, std::string* error)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            Fail(sql, error);
            return nullptr;
        }
        // Kept so the destructor finalizes it, including when a later Prepare fails.
        m_statements.push_back(statement);
        return statement;
    }

    // Binds texts (std::string) and integers (int64_t) in order and runs.
    template <typename... Values>
    bool Insert(sqlite3_stmt* statement, std::string* error, const Values&... values)
    {
        // Reset lets one prepared insert run once per row. Every placeholder is bound again below,
        // so no value from the previous row remains.
        sqlite3_reset(statement);
        int index = 0;
        (Bind(statement, ++index, values), ...);
        // SQLITE_DONE is the only success for an insert. Errors are prefixed with the statement's
        // own SQL text.
        return sqlite3_step(statement) == SQLITE_DONE || Fail(sqlite3_sql(statement), error);
    }

private:
    static void Bind(sqlite3_stmt* statement, int index, const std::string& text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the string need not outlive the step.
        sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
    }
    static void Bind(sqlite3_stmt* statement, int index, int64_t number)
    {
        sqlite3_bind_int64(statement, index, number);
    }

    // Reads the message of the connection's most recent error.
    bool Fail(const std::string& where, std::string* error)
    {
        *error = where + ": " + (m_db ? sqlite3_errmsg(m_db) : "cannot open");
        return false;
    }

    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
};

bool WriteDatabase(const std::string& path, const std::string& schemaPath, const std::string& schema,
                   const ParameterData& data, std::string* error)
{
    Writer writer;
    // The schema runs before BEGIN, outside the transaction that holds the rows.
    if (!writer.Open(path, error) || !writer.Exec(schema, schemaPath, error)
        || !writer.Exec("BEGIN", path, error))
        return false;
    sqlite3_stmt* group = writer.Prepare("insert into GROUPS values(?, ?)", error);
    sqlite3_stmt* parameter = writer.Prepare("insert into Parameter values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", error);
    sqlite3_stmt* option = writer.Prepare("insert into SELECTS([NUM], [VALUE], [DESCRIPTION]) values(?, ?, ?)", error);
    sqlite3_stmt* custom = writer.Prepare("insert into CUSTOMS values(?)", error);
    // A failed Prepare has already set *error. The destructor finalizes those that succeeded.
    if (!group || !parameter || !option || !custom)
        return false;
    for (const ParameterData::Group& g : data.Groups()) {
        if (!writer.Insert(group, error, g.groupNo, g.name))
            return false;
    }
    // The current value starts at the factory default.
    for (const ParameterData::Parameter& p : data.Parameters()) {
        // Twelve values for the twelve placeholders, in the table's column order: num, group,
        // name, address, the default twice, max before min, then unit, sign, width and input.
        if (!writer.Insert(parameter, error, p.num, p.groupNo, p.name, p.address, p.defaultValue, p.defaultValue,
                           p.max, p.min, p.unit, p.sign, p.width, p.input))
            return false;
    }
    for (const ParameterData::Option& o : data.Options()) {
        if (!writer.Insert(option, error, o.num, o.value, o.text))
            return false;
    }
    for (const std::string& num : data.Customs()) {
        if (!writer.Insert(custom, error, num))
            return false;
    }
    // Any earlier return leaves the transaction uncommitted, and closing the connection in the
    // Writer's destructor rolls it back.
    return writer.Exec("COMMIT", path, error);
}

}  // namespace

int main(int argc, char** argv)
{
    Arguments args;
    // Options come in pairs, each taking the next argument as its value, so "--out" as the last
    // argument is reported as missing a value. A repeated option keeps its last value.
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return Usage(("missing value after " + option).c_str());
        const std::string value = argv[++i];
        if (option == "--schema")
            args.schema = value;
        else if (option == "--data")
            args.data = value;
        else if (option == "--out")
            args.out = value;
        else if (option == "--lang" && (value == "S" || value == "T" || value == "E"))
            args.language = value[0];
        else
            return Usage(("bad option " + option + " " + value).c_str());
    }
    if (args.schema.empty() || args.data.empty() || args.out.empty() || !args.language)
        return Usage("--schema, --data, --lang and --out are all needed");

    std::string schema;
    if (!ReadText(args.schema, &schema)) {
        std::fprintf(stderr, "velmora-makedb: %s: cannot be read\n", args.schema.c_str());
        return 1;
    }
    ParameterData data;
    std::string error;
    if (!data.Load(args.data, args.language, &error)) {
        std::fprintf(stderr, "velmora-makedb: %s\n", error.c_str());
        return 1;
    }

    const std::string temporary = args.out + ".tmp";
    std::error_code ignored;
    // A file left over from an earlier run is removed first, so the schema runs on a fresh
    // database rather than over old tables.
    std::filesystem::remove(temporary, ignored);
    if (!WriteDatabase(temporary, args.schema, schema, data, &error)) {
        std::filesystem::remove(temporary, ignored);
        std::fprintf(stderr, "velmora-makedb: %s\n", error.c_str());
        return 1;
    }
    std::error_code renamed;
    // std::filesystem::rename replaces an existing FILE, so FILE changes only once the whole build
    // has succeeded.
    std::filesystem::rename(temporary, args.out, renamed);
    if (renamed) {
        // The finished temporary is removed too, so a failed rename leaves nothing behind.
        std::filesystem::remove(temporary, ignored);
        std::fprintf(stderr, "velmora-makedb: %s: %s\n", args.out.c_str(), renamed.message().c_str());
        return 1;
    }
    return 0;
}
