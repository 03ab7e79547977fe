#pragma once
#include <QString>

// Whether a file can serve as the parameter database, asked before the program
// switches to it or copies it over the database in use.
namespace dbcheck {

// Empty when the file at path opens as a database, is not damaged, and holds
// the tables Parameter, SELECTS, GROUPS and CUSTOMS with every column the
// loaders read. Otherwise what is wrong, as a sentence of the interface
// language ("it has no table SELECTS."). The file is only read.
QString Problem(const QString& path);

}  // namespace dbcheck
