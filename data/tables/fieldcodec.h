#pragma once

#include <QString>
#include <QVariant>

#include "data/tables/tabledecl.h"

// A field's value in its three forms: logical (QString, double, qint64, QDate,
// bool, QByteArray or null, what the cursor's buffer holds), stored (what the
// SQLite column holds, see schema::sqlType) and regional text (what the
// commands, grids and reports read and write). The messages of a value that
// does not convert are the operator's, so they live here with the conversions.
namespace rp::fieldcodec {

QVariant toStored(FieldKind kind, const QVariant& logical);
QVariant fromStored(FieldKind kind, const QVariant& stored);

// Reads of a logical value.
QString toText(const FieldDecl& field, const QVariant& logical);         // "" for no value
QString toDisplayText(const FieldDecl& field, const QVariant& logical);  // through the display format
double toNumber(FieldKind kind, const QVariant& logical);   // no value gives 0; throws ConversionError
qint32 toInteger(FieldKind kind, const QVariant& logical);  // throws ConversionError

// Writes: the logical value a field takes. Throw ConversionError.
QVariant fromText(const FieldDecl& field,
                  const QString& text);  // cut to width; "" into number/date: no value
QVariant fromNumber(const FieldDecl& field, double value);
QVariant fromInteger(const FieldDecl& field, qint64 value);
QVariant fromValue(const FieldDecl& field, const QVariant& value);  // a logical value of any kind

}  // namespace rp::fieldcodec
