#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "tabledecl.h"

namespace rp::schema {

// SQL type of a declared field kind (TEXT, REAL, INTEGER, BLOB).
QString sqlType(FieldKind kind);
// Whether a stored column's declared type holds a field of this kind: the
// open-time check, which also accepts what other programs made of the tables.
bool storedTypeFits(FieldKind kind, const QString& storedType);
QString createTableSql(const TableDecl& table);

// Creates dir/banco.sqlite (and dir) when missing, with every table that is
// not there yet, plus the indexes the cursors' orders and locates use.
// Only installation code (`iniciar`, test fixtures) calls this.
// extraSql: further statements run in the same transaction (the program's own tables).
void createDatabase(const QString& dir, const QVector<const TableDecl*>& tables,
                    const QStringList& extraSql = {});

}  // namespace rp::schema
