#include "data/tables/cursorimpl.h"

namespace rp {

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
        const roworder::Entry e = d.entryOf(rowid, d.buffer);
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
            auto it = std::lower_bound(d.rows.begin(), sortedEnd, e,
                                       [](const roworder::Entry& a, const roworder::Entry& b) {
                                           return roworder::compareEntries(a, b) < 0;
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
    const roworder::Entry e = d.entryFrom(q);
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

}  // namespace rp
