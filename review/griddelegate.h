#pragma once

#include <QColor>
#include <QPointer>
#include <QStyledItemDelegate>

namespace rp {

// How our grids draw and edit a cell. Text is drawn two pixels from the
// cell's edges and clipped rather than shortened with an ellipsis, so a
// six-digit order number fits its 47-pixel column. The delegate remembers the
// editor it opened: a command button takes no focus, so a cell can still be
// open when it is pressed, and the window must either store or drop what it holds.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The background of a row that carries a note.
    static inline const QColor kMarkedRow = QColor(255, 205, 205);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    // Remembers the cell and the text it writes, so a value that does not
    // convert can be given back to the operator.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // The editor open now, if any (a grid edits one cell at a time).
    QWidget* openEditor() const { return editor_; }
    // The cell and the text of the last value written.
    int lastRow() const { return lastRow_; }
    int lastColumn() const { return lastColumn_; }
    QString lastText() const { return lastText_; }

private:
    mutable QPointer<QWidget> editor_;
    mutable int lastRow_ = -1;
    mutable int lastColumn_ = -1;
    mutable QString lastText_;
};

}  // namespace rp
