/*
 * Shows one extra row after the stored ones while the cursor is inserting. That row is derived
 * from the cursor's state at each call, so it cannot outlive the insert; touched_ only decides
 * whether settlePending posts or cancels it. Appending and settling end in resync, since both
 * change the rows.
 */
#include "review/gridmodel.h"

#include "data/base/errors.h"
#include "data/tables/cursor.h"

namespace rp {

// With 5 stored rows (0 to 4) the new row is 5 and rowCount() gives 6. The base rowCount is named
// explicitly because the override calls this method and would recurse.
int GridModel::pendingRow() const {
    if (!cursor().active() || cursor().state() != Cursor::State::Insert) return -1;
    return CursorModel::rowCount();
}

void GridModel::appendRow() {
    cursor().append();
    touched_ = false;
    resync();
}

bool GridModel::settlePending() {
    if (pendingRow() < 0) return false;
    const bool store = touched_;
    touched_ = false;
    if (store) {
        cursor().post();
    } else {
        cursor().cancel();
    }
    resync();
    return store;
}

int GridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return CursorModel::rowCount() + (pendingRow() >= 0 ? 1 : 0);
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() != pendingRow()) return CursorModel::data(index, role);
    if (index.column() >= columns().size()) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return CursorModel::data(index, role);
    try {
        return cursor().text(columns()[index.column()].field);
    } catch (const Error&) {
        return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() != pendingRow()) return CursorModel::setData(index, value, role);
    if (role != Qt::EditRole || index.column() >= columns().size()) return false;
    // A cell left as it was is no reason to store an empty row.
    if (!touched_ && value.toString().isEmpty()) return false;
    try {
        // If setText refuses the first value, touched_ stays false, so fill_ runs again on the
        // next attempt.
        if (!touched_ && fill_) fill_(cursor());
        cursor().setText(columns()[index.column()].field, value.toString());
    } catch (const ConversionError&) {
        emit editFailed(conversionMessage(index.column(), value.toString()));
        return false;
    } catch (const Error& e) {
        emit editFailed(e.text());
        return false;
    }
    touched_ = true;
    // Sent without roles, which the review window takes as an edited value: it then schedules a
    // recheck and, for items, a recompute.
    emit dataChanged(index, index);
    return true;
}

}  // namespace rp
