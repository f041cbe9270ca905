#include "data/tables/cursor.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>
#include <optional>
#include <unordered_map>

#include "data/backend/databases.h"
#include "data/base/errors.h"
#include "data/tables/fieldcodec.h"
#include "data/tables/schema.h"
#include "data/backend/statement.h"
#include "data/tables/tablesql.h"

namespace rp {

namespace {

// SQLite's order of values: no value, numbers, text, blobs.
int rank(const QVariant& v) {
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

int compareValues(const QVariant& a, const QVariant& b) {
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
bool sameValue(const QVariant& a, const QVariant& b) {
    return compareValues(a, b) == 0;
}

struct Entry {
    QVariantList keys;  // order fields, stored form
    qint64 rowid = 0;
};

int compareEntries(const Entry& a, const Entry& b) {
    for (int i = 0; i < a.keys.size() && i < b.keys.size(); ++i) {
        const int c = compareValues(a.keys[i], b.keys[i]);
        if (c) return c;
    }
    return a.rowid < b.rowid ? -1 : (a.rowid > b.rowid ? 1 : 0);
}

}  // namespace

struct Cursor::Impl {
    Cursor* self = nullptr;
    const TableDecl* decl = nullptr;
    QHash<QString, int> fieldByName;  // declared spelling -> index

    QString databaseName;
    Connection* conn = nullptr;
    State state = State::Inactive;

    // visible rows in cursor order; the last `tail` of them are rows appended
    // while keepAppended was on, kept where they were entered (pinned order)
    QVector<Entry> rows;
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

    Entry entryFrom(const Statement& q) const {
        Entry e;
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
            QVector<Entry> kept;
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

    int find(const Entry& e) const {
        const auto sortedEnd = rows.end() - tail;
        auto it = std::lower_bound(rows.begin(), sortedEnd, e,
                                   [](const Entry& a, const Entry& b) { return compareEntries(a, b) < 0; });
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
            if (v.isNull() || rank(v) != 2 || v.toString() != filterValue) return false;
        }
        if (self->master_) {
            const auto link = linkValues();
            if (!link) return false;
            const QVector<int>& linkFields = sql->linkFields();
            for (int i = 0; i < linkFields.size(); ++i)
                if (!sameValue(fieldcodec::toStored(decl->fields[linkFields[i]].kind, values[linkFields[i]]),
                               link->value(i)))
                    return false;
        }
        return true;
    }

    Entry entryOf(qint64 rowid, const QVector<QVariant>& values) const {
        Entry e;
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

Cursor::Cursor(const TableDecl& decl, DatabaseRegistry& databases, QObject* parent)
    : QObject(parent), decl_(decl), databases_(databases), d_(std::make_unique<Impl>()) {
    d_->self = this;
    d_->decl = &decl_;
    d_->databaseName = decl.database;
    for (int i = 0; i < decl.fields.size(); ++i) d_->fieldByName.insert(decl.fields[i].name, i);
}

Cursor::~Cursor() {
    if (d_->conn) d_->conn->detach(this);
}

void Cursor::open() {
    if (active()) return;
    Impl& d = *d_;
    Connection& conn = databases_.connection(d.databaseName);
    d.sql.emplace(decl_, schema::checkStoredTable(conn, decl_, d.databaseName));
    d.conn = &conn;
    d.inserts.clear();
    d.updates.clear();
    d.ahead.clear();
    d.selectRow = &d.cached(d.sql->selectRow());
    d.state = State::Browse;
    d.modified = QVector<bool>(decl_.fields.size(), false);
    d.anyModified = false;
    d.cacheRowid = -1;
    conn.attach(this);
    // The rows are read at the first use, on the first row: a command opens
    // every table at start and uses a few, and a back-office table can hold
    // hundreds of thousands of rows.
    d.rows.clear();
    d.stale = true;
    d.pos = -1;
    d.eof = true;
    d.bufferValid = false;
    emit rowsChanged();
    emit moved();
}

void Cursor::close() {
    if (!active()) return;
    Impl& d = *d_;
    d.conn->detach(this);
    d.selectRow = nullptr;
    d.inserts.clear();
    d.updates.clear();
    d.ahead.clear();
    d.sql.reset();
    d.conn = nullptr;
    d.state = State::Inactive;
    d.rows.clear();
    d.tail = 0;
    d.pinned.clear();
    d.pos = -1;
    d.eof = true;
    d.bufferValid = false;
    d.anyModified = false;
    d.cacheRowid = -1;
    emit rowsChanged();
    emit moved();
}

bool Cursor::active() const {
    return d_->state != State::Inactive;
}

Cursor::State Cursor::state() const {
    return d_->state;
}

void Cursor::setDatabaseName(const QString& name) {
    if (active())
        throw DatabaseError(
            QStringLiteral("Não é possível trocar o banco de dados da tabela aberta %1").arg(decl_.name));
    d_->databaseName = name;
}

QString Cursor::databaseName() const {
    return d_->databaseName;
}

Connection& Cursor::connection() const {
    d_->requireActive();
    return *d_->conn;
}

void Cursor::setMaster(Cursor* master) {
    if (master_) disconnect(master_, &Cursor::moved, this, nullptr);
    master_ = master;
    if (!master_) return;
    connect(master_, &Cursor::moved, this, [this] {
        if (!active()) return;
        d_->settle();
        d_->stale = true;
        d_->bufferValid = false;
        emit rowsChanged();
        emit moved();
    });
    if (active()) {
        d_->stale = true;
        d_->ensureFresh();
    }
}

void Cursor::first() {
    d_->requireActive();
    d_->settle();
    d_->ensureFresh();
    d_->walking = true;
    d_->pos = d_->rows.isEmpty() ? -1 : 0;
    d_->eof = d_->rows.isEmpty();
    d_->afterMove();
}

void Cursor::next() {
    d_->requireActive();
    d_->settle();
    d_->ensureFresh();
    d_->walking = true;
    if (d_->pos + 1 < d_->rows.size()) {
        ++d_->pos;
        d_->eof = false;
        d_->afterMove();
    } else {
        d_->eof = true;
    }
}

void Cursor::last() {
    d_->requireActive();
    d_->settle();
    d_->ensureFresh();
    d_->walking = false;
    d_->pos = int(d_->rows.size()) - 1;
    d_->eof = d_->rows.isEmpty();
    d_->afterMove();
}

bool Cursor::eof() const {
    if (!active()) return true;
    d_->ensureFresh();
    return d_->eof;
}

int Cursor::recordCount() {
    if (!active()) return 0;
    d_->ensureFresh();
    return int(d_->rows.size());
}

int Cursor::recNo() const {
    d_->ensureFresh();
    return d_->pos;
}

void Cursor::moveTo(int index) {
    d_->requireActive();
    d_->settle();
    d_->ensureFresh();
    d_->walking = false;
    if (d_->rows.isEmpty()) {
        d_->pos = -1;
        d_->eof = true;
    } else {
        d_->pos = std::clamp(index, 0, int(d_->rows.size()) - 1);
        d_->eof = false;
    }
    d_->afterMove();
}

void Cursor::append() {
    d_->requireActive();
    d_->settle();
    d_->ensureFresh();
    Impl& d = *d_;
    d.state = State::Insert;
    d.buffer = QVector<QVariant>(decl_.fields.size());
    d.modified.fill(false);
    d.anyModified = false;
    d.bufferValid = true;
    d.bufferRowid = -1;
    emit moved();
}

void Cursor::edit() {
    d_->requireActive();
    Impl& d = *d_;
    if (d.state == State::Insert || d.state == State::Edit) return;
    d.ensureFresh();
    if (d.pos < 0) {
        append();
        return;
    }
    d.ensureBuffer();
    d.state = State::Edit;
    d.modified.fill(false);
    d.anyModified = false;
}

void Cursor::post() {
    d_->requireActive();
    Impl& d = *d_;
    if (d.state != State::Insert && d.state != State::Edit) return;
    const bool insert = d.state == State::Insert;
    // An edit that changed nothing (a value that did not convert, say) has
    // nothing to store: there is no UPDATE without a column to set.
    if (!insert && !d.anyModified) {
        d.state = State::Browse;
        return;
    }
    Statement& q = d.statementFor(insert ? d.inserts : d.updates, insert);
    int p = 0;
    for (int i = 0; i < d.modified.size(); ++i)
        if (d.modified[i]) q.bind(p++, fieldcodec::toStored(decl_.fields[i].kind, d.buffer[i]));
    qint64 rowid = d.bufferRowid;
    if (!insert) q.bind(p++, rowid);
    d.step(q);
    if (insert) rowid = q.lastInsertRowid();
    q.reset();
    d.ahead.remove(rowid);

    const bool wasListed = !insert && d.pos >= 0 && d.rows[d.pos].rowid == rowid;
    const bool wasPinned = wasListed && d.pos >= d.rows.size() - d.tail;
    if (wasListed) d.rows.remove(d.pos);
    if (wasPinned) --d.tail;
    d.state = State::Browse;
    d.anyModified = false;
    d.modified.fill(false);
    d.bufferRowid = rowid;
    d.bufferValid = true;
    d.cacheRowid = -1;
    if (d.visible(d.buffer)) {
        const Entry e = d.entryOf(rowid, d.buffer);
        if (wasPinned || (insert && d.keepAppended)) {
            // Where it was entered: at the end, or where it already stood among those.
            if (insert) {
                d.pinned.append(rowid);
                d.pos = int(d.rows.size());
            }
            d.rows.insert(d.pos, e);
            ++d.tail;
        } else {
            const auto sortedEnd = d.rows.end() - d.tail;
            auto it = std::lower_bound(d.rows.begin(), sortedEnd, e, [](const Entry& a, const Entry& b) {
                return compareEntries(a, b) < 0;
            });
            d.pos = int(it - d.rows.begin());
            d.rows.insert(it, e);
        }
        d.eof = false;
        emit rowsChanged();
    } else {
        // Stored, but outside what this cursor shows (another filter value or master row).
        if (wasListed) emit rowsChanged();
        if (d.pos >= d.rows.size()) d.pos = int(d.rows.size()) - 1;
        d.eof = d.rows.isEmpty();
        d.bufferValid = false;
    }
    emit moved();
    if (hooks_.stored) hooks_.stored(rowid, insert);
}

void Cursor::cancel() {
    if (!active()) return;
    if (d_->state == State::Insert || d_->state == State::Edit) d_->dropPending();
}

void Cursor::remove() {
    d_->requireActive();
    Impl& d = *d_;
    if (d.state == State::Insert) {
        d.dropPending();
        return;
    }
    if (d.state == State::Edit) d.dropPending();
    d.ensureFresh();
    if (d.pos < 0) return;
    Statement& q = d.cached(d.sql->deleteRow());
    const qint64 removed = d.rows[d.pos].rowid;
    if (d.pos >= d.rows.size() - d.tail) {
        --d.tail;
        d.pinned.removeAll(removed);
    }
    q.bind(0, removed);
    d.step(q);
    q.reset();
    d.ahead.remove(d.rows[d.pos].rowid);
    d.rows.remove(d.pos);
    if (d.pos >= d.rows.size()) d.pos = int(d.rows.size()) - 1;
    d.eof = d.rows.isEmpty();
    d.bufferValid = false;
    d.cacheRowid = -1;
    emit rowsChanged();
    d.afterMove();
    if (hooks_.removed) hooks_.removed(removed);
}

bool Cursor::locate(const QString& field, const QString& value) {
    d_->requireActive();
    Impl& d = *d_;
    d.settle();
    d.ensureFresh();
    const int fi = d.index(field);
    const FieldKind kind = decl_.fields[fi].kind;
    if (kind != FieldKind::Text && kind != FieldKind::Memo) {
        // Other kinds compare through their text form.
        for (int i = 0; i < d.rows.size(); ++i)
            if (textAt(i, field) == value) {
                d.pos = i;
                d.eof = false;
                d.afterMove();
                return true;
            }
        return false;
    }
    TableSql::Where where;
    QVariantList params;
    if (!d.visibleWhere(&where, &params)) return false;
    params << value;
    Statement& q = d.cached(d.sql->locate(fi, where));
    for (int i = 0; i < params.size(); ++i) q.bind(i, params[i]);
    if (!d.step(q)) {
        q.reset();
        return false;
    }
    const Entry e = d.entryFrom(q);
    q.reset();
    d.walking = false;
    int index = d.find(e);
    if (index < 0) {
        // Another program added the row after we read the table.
        d.load();
        index = d.find(e);
        if (index < 0) return false;
    }
    d.pos = index;
    d.eof = false;
    d.afterMove();
    return true;
}

void Cursor::setFilter(const QString& expression) {
    static const QRegularExpression form(QStringLiteral("^\\s*(\\w+)\\s*=\\s*'((?:[^']|'')*)'\\s*$"));
    const auto m = form.match(expression);
    if (!m.hasMatch())
        throw DatabaseError(QStringLiteral("Filtro inválido para %1: %2").arg(decl_.name, expression));
    const int fi = decl_.fieldIndex(m.captured(1));
    if (fi < 0)
        throw DatabaseError(QStringLiteral("Campo '%1' não encontrado em %2").arg(m.captured(1), decl_.name));
    if (active()) d_->settle();
    d_->filterExpr = expression;
    d_->filterField = fi;
    d_->filterValue = m.captured(2).replace(QLatin1String("''"), QLatin1String("'"));
    if (d_->filterOn && active()) {
        // Rows to be read again anyway are read once, with the new filter, when next used.
        if (d_->stale) {
            emit rowsChanged();
            return;
        }
        d_->load();
        first();
        emit rowsChanged();
    }
}

QString Cursor::filter() const {
    return d_->filterExpr;
}

void Cursor::setFiltered(bool on) {
    if (active()) d_->settle();
    if (d_->filterOn == on) return;
    d_->filterOn = on;
    if (active()) {
        if (d_->stale) {
            emit rowsChanged();
            return;
        }
        d_->load();
        first();
        emit rowsChanged();
    }
}

bool Cursor::filtered() const {
    return d_->filterOn;
}

void Cursor::emptyTable() {
    d_->requireActive();
    Impl& d = *d_;
    if (d.state == State::Insert || d.state == State::Edit) d.dropPending();
    Statement& q = d.cached(d.sql->deleteAll());
    d.step(q);
    q.reset();
    d.forgetRows(false);
}

void Cursor::refresh() {
    if (!active()) return;
    Impl& d = *d_;
    if (d.state == State::Insert || d.state == State::Edit) d.dropPending();
    // Rows not read since the table was opened (or written past) are read at
    // their first use, on the first row, which is where a refresh would put
    // them: reading them now would only hold one entry per row for nothing
    // (a run that writes a large table through statements ends here).
    if (d.stale) {
        d.bufferValid = false;
        d.cacheRowid = -1;
        emit rowsChanged();
        emit moved();
        return;
    }
    const qint64 current = d.pos >= 0 && d.pos < d.rows.size() ? d.rows[d.pos].rowid : -1;
    const int oldPos = d.pos;
    d.load();
    d.pos = -1;
    for (int i = 0; current >= 0 && i < d.rows.size(); ++i)
        if (d.rows[i].rowid == current) {
            d.pos = i;
            break;
        }
    if (d.pos < 0 && !d.rows.isEmpty()) d.pos = std::clamp(oldPos, 0, int(d.rows.size()) - 1);
    d.eof = d.rows.isEmpty();
    d.bufferValid = false;
    d.cacheRowid = -1;
    emit rowsChanged();
    emit moved();
}

void Cursor::reloadLater() {
    if (!active()) return;
    Impl& d = *d_;
    if (d.state == State::Insert || d.state == State::Edit) d.dropPending();
    d.forgetRows(true);
}

QString Cursor::text(const QString& field) const {
    const int i = d_->index(field);
    return fieldcodec::toText(decl_.fields[i], d_->currentValue(i));
}

double Cursor::number(const QString& field) const {
    const int i = d_->index(field);
    return fieldcodec::toNumber(decl_.fields[i].kind, d_->currentValue(i));
}

qint32 Cursor::integer(const QString& field) const {
    const int i = d_->index(field);
    return fieldcodec::toInteger(decl_.fields[i].kind, d_->currentValue(i));
}

bool Cursor::isNull(const QString& field) const {
    const int i = d_->index(field);
    return d_->currentValue(i).isNull();
}

QVariant Cursor::value(const QString& field) const {
    const int i = d_->index(field);
    return d_->currentValue(i);
}

void Cursor::setText(const QString& field, const QString& text) {
    const int i = d_->index(field);
    d_->setLogical(i, fieldcodec::fromText(decl_.fields[i], text));
}

void Cursor::setNumber(const QString& field, double value) {
    const int i = d_->index(field);
    d_->setLogical(i, fieldcodec::fromNumber(decl_.fields[i], value));
}

void Cursor::setInteger(const QString& field, qint64 value) {
    const int i = d_->index(field);
    d_->setLogical(i, fieldcodec::fromInteger(decl_.fields[i], value));
}

void Cursor::setNull(const QString& field) {
    d_->setLogical(d_->index(field), QVariant());
}

void Cursor::setValue(const QString& field, const QVariant& value) {
    const int i = d_->index(field);
    d_->setLogical(i, fieldcodec::fromValue(decl_.fields[i], value));
}

void Cursor::setKeepAppendedInPlace(bool keep) {
    d_->keepAppended = keep;
}

void Cursor::releaseAppended() {
    if (d_->pinned.isEmpty()) return;
    d_->pinned.clear();
    refresh();
}

void Cursor::setRowHooks(RowHooks hooks) {
    hooks_ = std::move(hooks);
}

qint64 Cursor::rowId() const {
    const Impl& d = *d_;
    if (d.state == State::Insert || d.pos < 0 || d.pos >= d.rows.size()) return -1;
    return d.rows[d.pos].rowid;
}

QVariant Cursor::valueAt(int index, const QString& field) const {
    const Impl& d = *d_;
    const int fi = d.index(field);
    if (!active()) return {};
    d_->ensureFresh();
    if (index < 0 || index >= d.rows.size()) return {};
    if (index == d.pos && (d.state == State::Edit || (d.bufferValid && d.bufferRowid == d.rows[index].rowid)))
        return d.buffer[fi];
    const qint64 rowid = d.rows[index].rowid;
    if (d.cacheRowid != rowid) {
        d.cache = d.fetchAt(index);
        d.cacheRowid = rowid;
    }
    return d.cache[fi];
}

QString Cursor::textAt(int index, const QString& field) const {
    const int fi = d_->index(field);
    return fieldcodec::toText(decl_.fields[fi], valueAt(index, field));
}

QString Cursor::displayTextAt(int index, const QString& field) const {
    const int fi = d_->index(field);
    return fieldcodec::toDisplayText(decl_.fields[fi], valueAt(index, field));
}

}  // namespace rp
