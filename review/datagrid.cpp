#include "review/datagrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>

#include "data/base/errors.h"
#include "data/tables/cursor.h"
#include "review/griddelegate.h"
#include "ui/messagebox.h"

namespace rp {

namespace {

// A column without a width of its own is as wide as its title or as ten
// digits (a number) or its field's characters, whichever is wider.
int defaultWidth(const Cursor& cursor, const GridColumn& column, const QFontMetrics& fm) {
    const FieldDecl* f = cursor.decl().field(column.field);
    int chars = 10;
    if (f && f->kind == FieldKind::Text) chars = f->width;
    return qMax(fm.horizontalAdvance(column.title), chars * fm.horizontalAdvance(QLatin1Char('0'))) + 4;
}

}  // namespace

DataGrid::DataGrid(Cursor& cursor, QVector<GridColumn> columns, QWidget* parent)
    : QTableView(parent), cursor_(cursor), delegate_(new GridDelegate(this)) {
    model_ = new GridModel(cursor, columns, this);
    setModel(model_);
    setItemDelegate(delegate_);

    const QFont font(QStringLiteral("Arial"), 9, QFont::Bold);
    setFont(font);
    horizontalHeader()->setFont(font);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->hide();
    const QFontMetrics fm(font);
    verticalHeader()->setDefaultSectionSize(fm.height() + 4);
    for (int i = 0; i < columns.size(); ++i)
        setColumnWidth(i, columns[i].width > 0 ? columns[i].width : defaultWidth(cursor, columns[i], fm));

    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    setWordWrap(false);

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                if (current.isValid()) column_ = current.column();
                if (current.row() != previous.row()) rowChosen(current);
            });
    connect(model_, &CursorModel::editFailed, this, &DataGrid::editFailed);
    // The model redraws from scratch whenever the cursor moves; put the
    // selection back on the cursor's row each time.
    connect(model_, &QAbstractItemModel::modelReset, this, &DataGrid::showCursorRow);
}

// A value that does not convert (a letter in a quantity) is refused with its
// message; shown once the editor has gone, since a modal box in the middle of
// the focus change that commits the editor would commit it again. The editor
// then opens again on that cell with what was typed.
void DataGrid::editFailed(const QString& text) {
    const int row = delegate_->lastRow();
    const int column = delegate_->lastColumn();
    const QString typed = delegate_->lastText();
    QMetaObject::invokeMethod(
        this,
        [this, text, row, column, typed] {
            showError(window(), text);
            if (row < 0 || row >= model_->rowCount() || column < 0 || column >= model_->columnCount()) return;
            const QModelIndex index = model_->index(row, column);
            setCurrentIndex(index);
            edit(index);
            if (auto* editor = qobject_cast<QLineEdit*>(delegate_->openEditor())) {
                editor->setText(typed);
                editor->selectAll();
            }
        },
        Qt::QueuedConnection);
}

void DataGrid::rowChosen(const QModelIndex& current) {
    if (following_ || !current.isValid() || !cursor_.active()) return;
    int target = current.row();
    const int pending = model_->pendingRow();
    if (pending >= 0) {
        if (target == pending) return;
        try {
            // Left: stored when something was typed into it, dropped when empty.
            if (model_->settlePending()) {
                // It took its place by the cursor's order; the rows from there on moved down.
                if (target >= cursor_.recNo()) ++target;
            }
        } catch (const Error& e) {
            const QString text = e.text();
            QMetaObject::invokeMethod(
                this, [this, text] { showError(window(), text); }, Qt::QueuedConnection);
            return;
        }
        following_ = true;
        setCurrentIndex(model_->index(qBound(0, target, model_->rowCount() - 1), current.column()));
        following_ = false;
    }
    if (target == cursor_.recNo()) {
        emit rowChanged();
        return;
    }
    try {
        // Leaving the row stores it when it was edited.
        cursor_.moveTo(target);
    } catch (const Error& e) {
        const QString text = e.text();
        QMetaObject::invokeMethod(
            this, [this, text] { showError(window(), text); }, Qt::QueuedConnection);
    }
    emit rowChanged();
}

void DataGrid::syncFromCursor() {
    model_->resync();
}

void DataGrid::showCursorRow() {
    following_ = true;
    const int pending = model_->pendingRow();
    const int row = pending >= 0 ? pending : cursor_.active() ? cursor_.recNo() : -1;
    if (row >= 0 && row < model_->rowCount())
        setCurrentIndex(model_->index(row, qBound(0, column_, model_->columnCount() - 1)));
    else
        selectionModel()->clear();
    following_ = false;
}

void DataGrid::commitEdit() {
    QWidget* editor = delegate_->openEditor();
    if (!editor || state() != QAbstractItemView::EditingState) return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DataGrid::discardEdit() {
    QWidget* editor = delegate_->openEditor();
    if (!editor || state() != QAbstractItemView::EditingState) return;
    closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void DataGrid::storeRow() {
    commitEdit();
    if (model_->pendingRow() >= 0) {
        model_->settlePending();
    } else if (cursor_.active() && cursor_.state() == Cursor::State::Edit) {
        cursor_.post();
    }
}

void DataGrid::appendRow() {
    if (!cursor_.active() || model_->pendingRow() >= 0) return;
    try {
        model_->appendRow();
    } catch (const Error& e) {
        showError(window(), e);
        return;
    }
    showCursorRow();
    emit rowChanged();
}

void DataGrid::keyPressEvent(QKeyEvent* event) {
    if (state() != QAbstractItemView::EditingState && event->modifiers() == Qt::NoModifier) {
        const int pending = model_->pendingRow();
        switch (event->key()) {
            case Qt::Key_Insert:
                appendRow();
                return;
            case Qt::Key_Down:
                if (pending >= 0) return;  // a new row is the last one
                if (currentIndex().row() == model_->rowCount() - 1 || model_->rowCount() == 0) {
                    appendRow();
                    return;
                }
                break;
            case Qt::Key_Escape:
                if (pending >= 0) {
                    cursor_.cancel();
                    model_->resync();
                    emit rowChanged();
                    return;
                }
                break;
            default:
                break;
        }
    }
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier &&
        state() != QAbstractItemView::EditingState) {
        const QModelIndex current = currentIndex();
        if (current.isValid() && current.row() == model_->pendingRow()) {
            // A new row not stored yet: nothing to delete, it is dropped.
            cursor_.cancel();
            model_->resync();
            emit rowChanged();
            return;
        }
        if (current.isValid() && cursor_.active() && confirm(window(), QStringLiteral("Excluir registro?"))) {
            try {
                if (cursor_.recNo() != current.row()) cursor_.moveTo(current.row());
                cursor_.remove();
            } catch (const Error& e) {
                showError(window(), e);
            }
            syncFromCursor();
            emit rowChanged();
        }
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace rp
