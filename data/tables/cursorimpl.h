#pragma once

// The inside of a Cursor, shared by the files that implement it (cursor.cpp: opening, moving,
// editing; cursorfields.cpp: reading and setting fields). Nothing else includes it.

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>
#include <optional>
#include <unordered_map>

#include "data/backend/databases.h"
#include "data/backend/statement.h"
#include "data/base/errors.h"
#include "data/tables/cursor.h"
#include "data/tables/fieldcodec.h"
#include "data/tables/schema.h"
#include "data/tables/tablesql.h"

namespace rp {

// How the cursor orders and compares rows: the order SQLite gives stored values.
namespace roworder {

// SQLite's order of values: no value, numbers, text, blobs.
inline int rank(const QVariant& v) {
    if (v.isNull()) return 0;
    switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Bool:
            return 1;
        case QMetaType::QByteArray:
            return 3;
        default:
            return 2;
    }
}

inline int compareValues(const QVariant& a, const QVariant& b) {
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    switch (ra) {
        case 0:
            return 0;
        case 1: {
            const double x = a.toDouble(), y = b.toDouble();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case 3: {
            const QByteArray x = a.toByteArray(), y = b.toByteArray();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        default: {
            const int c = a.toString().compare(b.toString(), Qt::CaseSensitive);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
    }
}

// Equality as SQLite's "IS" sees it (the link and the filter compare stored values).
inline bool sameValue(const QVariant& a, const QVariant& b) {
    return compareValues(a, b) == 0;
}

struct Entry {
    QVariantList keys;  // order fields, stored form
    qint64 rowid = 0;
};

inline int compareEntries(const Entry& a, const Entry& b) {
    for (int i = 0; i < a.keys.size() && i < b.keys.size(); ++i) {
        const int c = compareValues(a.keys[i], b.keys[i]);
        if (c) return c;
    }
    return a.rowid < b.rowid ? -1 : (a.rowid > b.rowid ? 1 : 0);
}

}  // namespace roworder

struct Cursor::Impl {
    Cursor* self = nullptr;
    const TableDecl* decl = nullptr;
    QHash<QString, int> fieldByName;  // declared spelling -> index

    QString databaseName;
    Connection* conn = nullptr;
    State state = State::Inactive;

    // visible rows in cursor order; the last `tail` of them are rows appended
    // while keepAppended was on, kept where they were entered (pinned order)
    QVector<roworder::Entry> rows;
    bool keepAppended = false;
    QVector<qint64> pinned;
    int tail = 0;
    int pos = -1;
    bool eof = true;
    bool stale = false;  // a detail whose master moved: re-read on next use

    // the current (or pending) row
    QVector<QVariant> buffer;  // logical values, declared order
    QVector<bool> modified;
    bool anyModified = false;
    qint64 bufferRowid = -1;
    bool bufferValid = false;

    // one-row cache for reads by position (grids, reports)
    mutable qint64 cacheRowid = -1;
    mutable QVector<QVariant> cache;

    // filter FIELD='value'
    QString filterExpr;
    int filterField = -1;
    QString filterValue;
    bool filterOn = false;

    std::optional<TableSql> sql;                                 // made at open
    using Statements = std::unordered_map<QString, Statement*>;  // owned by the connection
    Statement* selectRow = nullptr;
    Statements inserts, updates;  // by the set of fields written

    // rows read ahead of the cursor, by rowid (a walk reads them in batches)
    static constexpr int kReadAhead = 64;
    mutable QHash<qint64, QVector<QVariant>> ahead;
    bool walking = false;  // the cursor got here by first/next: read the following rows along

    int index(const QString& name) const {
        auto it = fieldByName.constFind(name);
        if (it != fieldByName.cend()) return it.value();
        const int i = decl->fieldIndex(name);
        if (i < 0)
            throw DatabaseError(QStringLiteral("Campo '%1' não encontrado em %2").arg(name, decl->name));
        return i;
    }

    void requireActive() const {
        if (state == State::Inactive)
            throw DatabaseError(
                QStringLiteral("Operação não permitida em uma tabela fechada: %1").arg(decl->name));
    }

    // Prepared once per cursor and SQL text: locates and reloads run thousands of times in an import.
    Statement& cached(const QString& sql) const { return conn->cached(sql); }

    // One step of a statement; errors name the table.
    bool step(Statement& q) const {
        try {
            return q.step();
        } catch (const DatabaseError& e) {
            q.reset();
            throw DatabaseError(QStringLiteral("%1: %2").arg(decl->tableFile, e.text()));
        }
    }

    // Values of the master's current row for the link, or nullopt when it has none.
    std::optional<QVariantList> linkValues() const {
        Cursor* m = self->master_;
        if (!m || !m->active()) return std::nullopt;
        Impl& md = *m->d_;
        md.ensureFresh();
        if (md.state != State::Insert && md.pos < 0) return std::nullopt;
        QVariantList values;
        for (const QString& f : decl->masterFields) {
            const int i = md.index(f);
            values << fieldcodec::toStored(md.decl->fields[i].kind, md.currentValue(i));
        }
        return values;
    }

    // Which rows are visible and the parameters that say so; false when none
    // can be (a detail whose master has no row).
    bool visibleWhere(TableSql::Where* where, QVariantList* params) const {
        if (filterOn && filterField >= 0) {
            where->filterField = filterField;
            *params << filterValue;
        }
        if (self->master_) {
            const auto values = linkValues();
            if (!values) return false;
            where->linked = true;
            for (int i = 0; i < sql->linkFields().size(); ++i) *params << values->value(i);
        }
        return true;
    }

    roworder::Entry entryFrom(const Statement& q) const {
        roworder::Entry e;
        e.rowid = q.columnInt64(0);
        for (int i = 0; i < sql->orderFields().size(); ++i) e.keys << q.column(i + 1);
        return e;
    }

    void load() {
        rows.clear();
        tail = 0;
        stale = false;
        TableSql::Where where;
        QVariantList params;
        if (!visibleWhere(&where, &params)) return;
        Statement& q = cached(sql->rowids(where));
        for (int i = 0; i < params.size(); ++i) q.bind(i, params[i]);
        while (step(q)) rows.push_back(entryFrom(q));
        q.reset();
        ahead.clear();
        // The rows appended here stay at the end, in the order they were entered.
        if (!pinned.isEmpty()) {
            QVector<roworder::Entry> kept;
            for (qint64 rowid : std::as_const(pinned))
                for (int i = 0; i < rows.size(); ++i)
                    if (rows[i].rowid == rowid) {
                        kept.append(rows[i]);
                        rows.remove(i);
                        break;
                    }
            rows += kept;
            tail = int(kept.size());
        }
    }

    void ensureFresh() {
        if (stale && state != State::Inactive) {
            load();
            pos = rows.isEmpty() ? -1 : 0;
            eof = rows.isEmpty();
            bufferValid = false;
        }
    }

    int find(const roworder::Entry& e) const {
        const auto sortedEnd = rows.end() - tail;
        auto it = std::lower_bound(rows.begin(), sortedEnd, e,
                                   [](const roworder::Entry& a, const roworder::Entry& b) {
                                       return roworder::compareEntries(a, b) < 0;
                                   });
        if (it != sortedEnd && it->rowid == e.rowid) return int(it - rows.begin());
        for (int i = int(rows.size()) - tail; i < rows.size(); ++i)
            if (rows[i].rowid == e.rowid) return i;
        return -1;
    }

    // The row at a position, reading the next rows of the walk along with it.
    QVector<QVariant> fetchAt(int index) const {
        const qint64 rowid = rows[index].rowid;
        auto it = ahead.constFind(rowid);
        if (it != ahead.cend()) return it.value();
        // Only a walk (first/next) reads ahead; a locate or a jump reads its one row.
        const int n = walking ? std::min<int>(kReadAhead, int(rows.size()) - index) : 1;
        if (n <= 1) return fetch(rowid);
        if (!ahead.isEmpty()) ahead.clear();
        Statement& q = cached(sql->selectRows(n));
        for (int i = 0; i < n; ++i) q.bind(i, rows[index + i].rowid);
        while (step(q)) {
            QVector<QVariant> values(decl->fields.size());
            for (int i = 0; i < values.size(); ++i)
                values[i] = fieldcodec::fromStored(decl->fields[i].kind, q.column(i + 1));
            ahead.insert(q.columnInt64(0), values);
        }
        q.reset();
        it = ahead.constFind(rowid);
        return it != ahead.cend() ? it.value() : fetch(rowid);
    }

    QVector<QVariant> fetch(qint64 rowid) const {
        QVector<QVariant> values(decl->fields.size());
        Statement& q = *selectRow;
        q.bind(0, rowid);
        if (step(q))
            for (int i = 0; i < values.size(); ++i)
                values[i] = fieldcodec::fromStored(decl->fields[i].kind, q.column(i));
        q.reset();
        return values;
    }

    void ensureBuffer() {
        if (state == State::Insert || state == State::Edit) return;
        if (pos < 0) {
            buffer = QVector<QVariant>(decl->fields.size());
            bufferRowid = -1;
            bufferValid = true;
            return;
        }
        const qint64 rowid = rows[pos].rowid;
        if (bufferValid && bufferRowid == rowid) return;
        buffer = fetchAt(pos);
        bufferRowid = rowid;
        bufferValid = true;
    }

    QVariant currentValue(int i) {
        ensureFresh();
        ensureBuffer();
        return buffer[i];
    }

    bool visible(const QVector<QVariant>& values) const {
        if (filterOn && filterField >= 0) {
            const QVariant v = fieldcodec::toStored(decl->fields[filterField].kind, values[filterField]);
            if (v.isNull() || roworder::rank(v) != 2 || v.toString() != filterValue) return false;
        }
        if (self->master_) {
            const auto link = linkValues();
            if (!link) return false;
            const QVector<int>& linkFields = sql->linkFields();
            for (int i = 0; i < linkFields.size(); ++i)
                if (!roworder::sameValue(
                        fieldcodec::toStored(decl->fields[linkFields[i]].kind, values[linkFields[i]]),
                        link->value(i)))
                    return false;
        }
        return true;
    }

    roworder::Entry entryOf(qint64 rowid, const QVector<QVariant>& values) const {
        roworder::Entry e;
        e.rowid = rowid;
        for (int i : sql->orderFields()) e.keys << fieldcodec::toStored(decl->fields[i].kind, values[i]);
        return e;
    }

    // Prepared once per set of fields written: an import writes the same few sets thousands of times.
    Statement& statementFor(Statements& cache, bool insert) {
        QString key(modified.size(), QLatin1Char('0'));
        for (int i = 0; i < modified.size(); ++i)
            if (modified[i]) key[i] = QLatin1Char('1');
        auto it = cache.find(key);
        if (it != cache.end()) return *it->second;
        Statement& st = conn->cached(insert ? sql->insert(modified) : sql->update(modified));
        cache.emplace(key, &st);
        return st;
    }

    void settle() {
        if (state == State::Insert || state == State::Edit) {
            if (anyModified)
                self->post();
            else
                dropPending();
        }
    }

    void dropPending() {
        const bool wasInsert = state == State::Insert;
        state = State::Browse;
        bufferValid = false;
        anyModified = false;
        if (wasInsert) emit self->moved();
    }

    void setLogical(int i, const QVariant& v) {
        if (state != State::Insert && state != State::Edit)
            throw DatabaseError(
                QStringLiteral("A tabela %1 não está em modo de inclusão ou edição").arg(decl->name));
        buffer[i] = v;
        modified[i] = true;
        anyModified = true;
    }

    // No row held any more: the table is empty (readAgain false) or is to be
    // read again when next used.
    void forgetRows(bool readAgain) {
        rows.clear();
        tail = 0;
        if (!readAgain) pinned.clear();
        ahead.clear();
        stale = readAgain;
        pos = -1;
        eof = true;
        bufferValid = false;
        cacheRowid = -1;
        emit self->rowsChanged();
        emit self->moved();
    }

    void afterMove() {
        bufferValid = bufferValid && pos >= 0 && bufferRowid == rows[pos].rowid;
        emit self->moved();
    }
};

}  // namespace rp
