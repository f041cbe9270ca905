#include "data/tables/cursorimpl.h"

// Reading and setting the fields of the current row, and reading rows by position.

namespace rp {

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
