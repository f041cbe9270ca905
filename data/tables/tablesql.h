#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include "data/tables/tabledecl.h"

namespace rp {

// A declared table as the database stores it (schema::checkStoredTable).
struct StoredTable {
    QString name;                             // as stored
    QStringList columns;                      // each declared field's column as stored, in declared order
    QString rowId = QStringLiteral("rowid");  // the row identity, ready for SQL
    bool postgres = false;
};

// The SQL text a cursor runs on its table, made once when the cursor opens
// from the table's declaration and the stored table. Columns are the
// declared fields in declared order; the order is the declared order fields,
// then the row identity (insertion order). On PostgreSQL texts sort by their
// bytes and no value comes first, as on SQLite. Every value is a parameter.
class TableSql {
public:
    // Which rows a statement sees. Parameters, in this order: the filter
    // field's value, when filterField >= 0; the master's values for the link
    // fields, when linked.
    struct Where {
        int filterField = -1;
        bool linked = false;

        friend bool operator==(const Where&, const Where&) = default;
        friend size_t qHash(const Where& w, size_t seed = 0) {
            return qHashMulti(seed, w.filterField, w.linked);
        }
    };

    // Throws DatabaseError when an order or link field is not declared.
    TableSql(const TableDecl& decl, const StoredTable& stored);
    // A SQLite table whose columns are spelt as declared.
    TableSql(const TableDecl& decl, const QString& storedTable);

    // The stored table's name and a field's column, quoted; the order clause
    // (" ORDER BY …, rowid") and the same reversed; the row identity.
    const QString& table() const { return table_; }
    const QString& column(int field) const { return columns_[field]; }
    const QString& orderBy() const { return orderBy_; }
    const QString& orderByDescending() const { return orderByDesc_; }
    const QString& rowId() const { return rowId_; }

    // Declared indexes of the order fields and of this table's link fields.
    const QVector<int>& orderFields() const { return orderFields_; }
    const QVector<int>& linkFields() const { return linkFields_; }

    // Every field of one row; parameter: rowid.
    const QString& selectRow() const { return selectRow_; }
    // rowid and every field of `count` rows; parameters: their rowids.
    const QString& selectRows(int count) const;
    // rowid and the order fields of the rows seen, in cursor order.
    const QString& rowids(const Where& where) const;
    // As rowids(), the first row only whose field equals one more parameter.
    const QString& locate(int field, const Where& where) const;

    // Parameters: the written fields' values in declared order (then the rowid).
    // returning: the statement gives the new row's identity (Statement::lastInsertRowid).
    QString insert(const QVector<bool>& written, bool returning = true) const;
    QString update(const QVector<bool>& written) const;
    const QString& deleteRow() const { return deleteRow_; }  // parameter: rowid
    const QString& deleteAll() const { return deleteAll_; }

private:
    struct LocateKey {
        int field = -1;
        Where where;

        friend bool operator==(const LocateKey&, const LocateKey&) = default;
        friend size_t qHash(const LocateKey& k, size_t seed = 0) {
            return qHashMulti(seed, k.field, k.where);
        }
    };

    QString whereClause(const Where& where) const;

    QString table_;        // quoted stored name
    QStringList columns_;  // quoted, declared order
    QString rowId_;
    bool postgres_ = false;
    QString orderByDesc_;
    QVector<int> orderFields_;
    QVector<int> linkFields_;
    QString keyColumns_;  // "rowid, <order fields>"
    QString orderBy_;     // " ORDER BY <order fields>, rowid"
    QString selectRow_;
    QString deleteRow_;
    QString deleteAll_;
    // The shapes a cursor uses are few; each is made on first use.
    mutable QHash<int, QString> selectRows_;
    mutable QHash<Where, QString> rowids_;
    mutable QHash<LocateKey, QString> locate_;
};

}  // namespace rp
