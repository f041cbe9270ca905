/*
 * Looks up a declaration's table name and fields.
 */
#include "data/tables/tabledecl.h"

namespace rp {

QString TableDecl::tableName() const {
    // Only the last extension goes: "a.b.db" gives "a.b".
    const int dot = tableFile.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? tableFile : tableFile.left(dot);
}

int TableDecl::fieldIndex(const QString& name) const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The pointer leads into fields and is valid only while that vector is unchanged.
const FieldDecl* TableDecl::field(const QString& name) const {
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : &fields[i];
}

}  // namespace rp
