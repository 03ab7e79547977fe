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
};

const std::vector<DamagedDatabase>& DamagedDatabases();

inline void PrintTo(const DamagedDatabase& damaged, std::ostream* os)
{
    *os << damaged.name;
}
