#pragma once

#include <QString>

struct sqlite3;

namespace rp::sqliteerror {

// What the operator reads when SQLite fails on a database file: a sentence in
// Portuguese naming the file and what to do, SQLite's own text kept after it
// for whoever has to dig further. Empty for the failures that have no such
// sentence (a constraint, a statement of ours): their text stays as it is.
QString describe(int code, const QString& file, const QString& libraryText);

// The same for the last failure on a handle, naming its main file.
QString describe(sqlite3* db);

}  // namespace rp::sqliteerror
