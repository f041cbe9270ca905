#pragma once

#include <QString>
#include <QVariantMap>

namespace rp {

class Connection;
struct TableDecl;

// How the demo installation's sample rows are stored, on either backend.
namespace demorows {

// Stores one row of a declared table, its values by field name, as the
// cursors store them (dates as text, booleans as 0/1) under the columns'
// stored spelling. A field the table does not declare, or a text wider than
// its field, throws Error: a sample row must fit as written, not be cut.
void insert(Connection& connection, const TableDecl& table, const QVariantMap& row);

// Throws Error when the back office's client table already holds a row: the
// demo data goes into empty databases only. folder: the installation's, for
// the message about a SQLite back office.
void requireEmpty(Connection& retaguarda, const QString& folder);

}  // namespace demorows
}  // namespace rp
