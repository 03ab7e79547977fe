#pragma once
#include <QString>

#include <ostream>
#include <vector>

// Files that stand where a parameter database should and cannot serve as one:
// each is made from a good database file, so only the damage differs.
struct DamagedDatabase {
    const char* name;
    // Writes the damaged file at target from the good database at good;
    // false when it could not be made.
    bool (*make)(const QString& good, const QString& target);
    // The file carries an Access header: the program first asks whether to
    // import it (answered Yes by AccessQuestion), then finds it unreadable.
    bool accessHeader = false;
};

// The question asked before an Access file is imported (Yes/No), to be
// expected and answered Yes when a damaged file carries an Access header.
inline QString AccessQuestion()
{
    return QStringLiteral("is an Access database");
}

const std::vector<DamagedDatabase>& DamagedDatabases();

inline void PrintTo(const DamagedDatabase& damaged, std::ostream* os)
{
    *os << damaged.name;
}
