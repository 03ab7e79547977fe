#pragma once
#include "shell/db/AccessImport.h"

#include <QString>

#include <functional>

// Whether a file can serve as the parameter database, asked before the program
// switches to it or copies it over the database in use.
namespace dbcheck {

// Empty when the file at path opens as a database, is not damaged, and holds
// the tables Parameter, SELECTS, GROUPS and CUSTOMS with every column the
// loaders read. Otherwise what is wrong, as a sentence of the interface
// language ("it has no table SELECTS.", every missing table named). The file
// is only read.
QString Problem(const QString& path);

// What a file chosen as the parameter database gives (CSysParam::PrepareDatabase).
struct Choice {
    QString path;           // the database to use: the file itself, or the one imported from it
    QString problem;        // why it cannot be used, as Problem() says it; empty when it can
    bool declined = false;  // an Access file the user chose not to import: nothing else happened
    bool imported = false;  // path is a new database imported from the chosen Access file
};

// The import of an Access file into a new database (accessdb::Import unless
// a test puts another in place). Returns the one it replaces.
using Importer = std::function<accessdb::ImportResult(const QString& accessPath, const QString& targetPath)>;
Importer SetImporter(Importer importer);
accessdb::ImportResult Import(const QString& accessPath, const QString& targetPath);

}  // namespace dbcheck
