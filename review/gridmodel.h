#pragma once

#include <functional>

#include "review/cursormodel.h"

namespace rp {

// The grids' model: the cursor's rows and, while the cursor appends one, the
// new row after them, showing what has been typed into it. A new row is
// stored only once something was typed into it; it takes its place by the
// cursor's order when stored.
class GridModel : public CursorModel {
    Q_OBJECT
public:
    using CursorModel::CursorModel;

    // What a new row gets before its first typed value (an item takes its
    // order's NUMERO and SEQ, so it belongs to that order).
    void setNewRowValues(std::function<void(Cursor&)> fill) { fill_ = std::move(fill); }

    // The row being appended, after the stored ones; -1 when there is none.
    int pendingRow() const;
    // Something was typed into the row being appended.
    bool pendingTouched() const { return touched_; }
    // Starts a new row (the row the cursor was on is stored first when edited).
    void appendRow();
    // Leaves the row being appended: stored when something was typed into
    // it, dropped when it was left empty. Returns true when it was stored.
    bool settlePending();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    std::function<void(Cursor&)> fill_;
    bool touched_ = false;
};

}  // namespace rp
