#pragma once

#include <QVariant>

namespace rp {

// A value bound by its kind, for anything that binds the way a Statement
// does (a Statement, a BulkWriter): no value, a floating number, an integer
// (booleans as 0/1), bytes, or else its text.
template <class Binder>
void bindValue(Binder& binder, int index, const QVariant& value) {
    if (value.isNull()) return binder.bindNull(index);
    switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            return binder.bindDouble(index, value.toDouble());
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Bool:
            return binder.bindInt64(index, value.toLongLong());
        case QMetaType::QByteArray:
            return binder.bindBytes(index, value.toByteArray());
        default:
            return binder.bindText(index, value.toString());
    }
}

}  // namespace rp
