#pragma once

#include <QString>

namespace rp {

class Connection;
struct TableDecl;

// The greatest code in a text column that holds only digits (blanks around
// them allowed), read as a number; 0 when there is none. A shorter code such
// as "99999" sorts after "100000" as text but is not the greatest, and codes
// that are not numbers cannot clash with a numeric one, so they are left out.
// A code of more digits than 64 bits hold gives the largest value, which the
// caller's own limit then refuses.
qint64 greatestNumericCode(Connection& connection, const QString& table, const QString& column);

// The greatest order code stored in the back-office order table `orders`
// (declared with CODIGO), one more than which is the next code: the last row
// in the table's order, which must hold an integer, or the greatest numeric
// code when that is greater; 0 for an empty table. databaseName: the alias,
// for messages. Throws ConversionError when the last row's code is not a number.
qint64 greatestStoredCode(Connection& connection, const TableDecl& orders, const QString& databaseName);

}  // namespace rp
