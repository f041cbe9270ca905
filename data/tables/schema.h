#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "data/tables/tabledecl.h"
#include "data/tables/tablesql.h"

namespace rp {
class Connection;
}

namespace rp::schema {

// SQL type of a declared field kind (TEXT, REAL, INTEGER, BLOB).
QString sqlType(FieldKind kind);
// On PostgreSQL: text, double precision, integer, boolean, date, bytea.
QString postgresType(FieldKind kind);
// Whether a stored column's declared type holds a field of this kind: the
// open-time check, which also accepts what other programs made of the tables.
bool storedTypeFits(FieldKind kind, const QString& storedType);
bool postgresTypeFits(FieldKind kind, const QString& storedType);  // format_type's words, any case
QString createTableSql(const TableDecl& table);

// The row identity of the tables made on PostgreSQL: an identity column,
// which also keeps the insertion order.
inline const QString kPostgresRowId = QStringLiteral("RP_ID");
// CREATE statements for a declared table and its indexes on PostgreSQL; each
// only creates what is missing. Texts sort by their bytes (collation "C")
// and no value first, as the cursors read them.
QStringList createPostgresSql(const TableDecl& table);
// Creates, in one transaction on an open PostgreSQL connection, every table
// (and index) that is not there yet, then runs extraSql (the program's own tables).
void createPostgres(Connection& connection, const QVector<const TableDecl*>& tables,
                    const QStringList& extraSql = {});

// The check made before a table is used: the stored table is there with every
// declared field in a compatible kind (and the indexes declared as required).
// Returns the stored table (its name, its columns' spelling, its row
// identity); throws DatabaseError naming what is missing. databaseName: the
// alias or folder, for the message.
StoredTable checkStoredTable(Connection& connection, const TableDecl& decl, const QString& databaseName);

// Creates dir/banco.sqlite (and dir) when missing, with every table that is
// not there yet, plus the indexes the cursors' orders and locates use.
// Only installation code (`iniciar`, test fixtures) calls this.
// extraSql: further statements run in the same transaction (the program's own tables).
void createDatabase(const QString& dir, const QVector<const TableDecl*>& tables,
                    const QStringList& extraSql = {});

}  // namespace rp::schema
