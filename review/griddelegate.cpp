/*
 * Paints grid cells with clipped text and records what is being edited. The view calls
 * createEditor when a cell opens and setModelData when it commits. Both are const, so they record
 * into mutable members, which DataGrid reads to commit, drop or reopen an edit.
 */
#include "review/griddelegate.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

#include "review/cursormodel.h"

namespace rp {

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // With the text emptied, the style draws no text of its own; otherwise it would show beneath
    // the drawText below.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // A row with a note (a problem found before posting) stands out in a
    // light red, under the selection's own colour.
    if (!index.data(CursorModel::NoteRole).toString().isEmpty()) opt.backgroundBrush = QBrush(kMarkedRow);
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);  // background, selection, focus

    painter->save();
    painter->setClipRect(opt.rect);
    painter->setFont(opt.font);
    const bool selected = opt.state & QStyle::State_Selected;
    painter->setPen(
        opt.palette.color(opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
                          selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(opt.rect.adjusted(2, 0, -2, 0), int(opt.displayAlignment) | Qt::TextSingleLine, text);
    painter->restore();
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The QPointer turns null when the view deletes the editor, so openEditor() never returns a
    // dangling pointer.
    editor_ = editor;
    return editor;
}

}  // namespace rp

namespace rp {

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    // Recorded before the base call: that call writes to the model, and a refused value emits
    // editFailed from inside it, whose handler reads these members at once.
    lastRow_ = index.row();
    lastColumn_ = index.column();
    if (auto* line = qobject_cast<QLineEdit*>(editor)) lastText_ = line->text();
    QStyledItemDelegate::setModelData(editor, model, index);
}

}  // namespace rp
