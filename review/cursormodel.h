#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QVector>

namespace rp {

class Cursor;

struct GridColumn {
    QString field;
    QString title;
    int width = 0;  // pixels; 0: the field's default width
};

// A table model over a cursor for the grids: rows are the cursor's visible
// rows, cells show the display text, an edit moves the cursor to the row and
// starts editing it (the pending row is stored when the cursor leaves it).
class CursorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    CursorModel(Cursor& cursor, QVector<GridColumn> columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    Cursor& cursor() const { return cursor_; }
    const QVector<GridColumn>& columns() const { return columns_; }

    // A note on a row (what is wrong with it): its tool tip, and under
    // NoteRole for the grid to mark the row. Empty: no note.
    static constexpr int NoteRole = Qt::UserRole + 1;
    void setRowNotes(QHash<int, QString> notes);
    // Brings the model in step with the cursor now (the change is otherwise
    // applied when the event loop next runs).
    void resync();

    // What the grid says of a typed value that does not convert into the
    // column's field: in Portuguese and naming the column by its title
    // ("'31/02/2026' não é uma data válida para a coluna \"Data\""), not by
    // the field's name as the table's own message does.
    QString conversionMessage(int column, const QString& typed) const;

signals:
    // An edit that did not convert; nothing was changed.
    void editFailed(const QString& text);

private:
    Cursor& cursor_;
    QVector<GridColumn> columns_;
    bool resetPending_ = false;
    QHash<int, QString> notes_;
};

}  // namespace rp
