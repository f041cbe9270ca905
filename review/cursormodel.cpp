/*
 * Presents a Cursor to a grid as a flat table, reading cells from the cursor on demand and keeping
 * no copy of the rows. Changes in the cursor come back as signals, merged into one queued
 * resync(); edits go the other way through setData() into the cursor's pending row. The model
 * holds only a reference, so the cursor must outlive it.
 */
#include "review/cursormodel.h"

#include <QMetaObject>

#include "data/base/errors.h"
#include "data/tables/cursor.h"

namespace rp {

CursorModel::CursorModel(Cursor& cursor, QVector<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), cursor_(cursor), columns_(std::move(columns)) {
    // A long command moves the cursor thousands of times without letting the
    // window paint: gather the changes into one reset when the event loop runs.
    auto later = [this] {
        // Of a thousand signals in one command, only the first queues a resync(); the rest return
        // here until it has run.
        if (resetPending_) return;
        resetPending_ = true;
        QMetaObject::invokeMethod(this, &CursorModel::resync, Qt::QueuedConnection);
    };
    connect(&cursor_, &Cursor::rowsChanged, this, later);
    connect(&cursor_, &Cursor::moved, this, later);
}

void CursorModel::resync() {
    // Cleared before the reset, so a cursor change signalled while the views re-read queues a new
    // resync() instead of being dropped.
    resetPending_ = false;
    beginResetModel();
    endResetModel();
}

void CursorModel::setRowNotes(QHash<int, QString> notes) {
    // Notes are keyed by row number and resync() leaves them alone: after rows shift, they must be
    // set again to follow their rows.
    notes_ = std::move(notes);
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int CursorModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, and an inactive cursor shows as an empty grid.
    if (parent.isValid() || !cursor_.active()) return 0;
    return cursor_.recordCount();
}

int CursorModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant CursorModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= columns_.size()) return {};
    const GridColumn& c = columns_[index.column()];
    if (role == Qt::ToolTipRole || role == NoteRole) {
        const QString note = notes_.value(index.row());
        return note.isEmpty() ? QVariant() : QVariant(note);
    }
    try {
        if (role == Qt::DisplayRole) return cursor_.displayTextAt(index.row(), c.field);
        if (role == Qt::EditRole) return cursor_.textAt(index.row(), c.field);
        if (role == Qt::TextAlignmentRole) {
            // A column whose field is not in the declaration gets a null here and is aligned left
            // like text.
            const FieldDecl* f = cursor_.decl().field(c.field);
            if (f && (f->kind == FieldKind::Float || f->kind == FieldKind::Integer))
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    } catch (const Error&) {
        // A cell that cannot be read shows blank, as no exception may escape into the view.
        return {};
    }
    return {};
}

QVariant CursorModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < columns_.size())
        return columns_[section].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags CursorModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

bool CursorModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.column() >= columns_.size()) return false;
    try {
        // Leaving a row stores its pending edit, so a second cell typed in the same row must not
        // move the cursor; it joins the edit already open.
        if (cursor_.recNo() != index.row()) cursor_.moveTo(index.row());
        cursor_.edit();
        cursor_.setText(columns_[index.column()].field, value.toString());
    } catch (const ConversionError&) {
        emit editFailed(conversionMessage(index.column(), value.toString()));
        return false;
    } catch (const Error& e) {
        // Exceptions must not cross the view's code: the window shows the message.
        emit editFailed(e.text());
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

QString CursorModel::conversionMessage(int column, const QString& typed) const {
    const GridColumn& c = columns_.at(column);
    const FieldDecl* f = cursor_.decl().field(c.field);
    QString what;
    // An undeclared field counts as text and falls to the general wording.
    switch (f ? f->kind : FieldKind::Text) {
        case FieldKind::Float:
            what = QStringLiteral("não é um número válido");
            break;
        case FieldKind::Integer:
            what = QStringLiteral("não é um número inteiro válido");
            break;
        case FieldKind::Date:
            what = QStringLiteral("não é uma data válida");
            break;
        default:
            what = QStringLiteral("não é um valor válido");
            break;
    }
    // One arg() call fills all three places in a single pass, so a typed "%2" is shown as typed
    // and not replaced.
    return QStringLiteral("'%1' %2 para a coluna \"%3\"").arg(typed, what, c.title);
}

}  // namespace rp
