#pragma once

#include <QTableView>
#include <QVector>

#include "review/gridmodel.h"

namespace rp {

class Cursor;
class GridDelegate;

// A grid over one table cursor, as the review window shows the staged orders
// and items: the selected row is the cursor's current row and the other way
// round, so leaving a row in the grid moves the cursor, which stores the row
// if it was edited. Cells and titles in Arial 9 pt bold.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    DataGrid(Cursor& cursor, QVector<GridColumn> columns, QWidget* parent = nullptr);

    Cursor& cursor() const { return cursor_; }
    GridModel* cursorModel() const { return model_; }

    // Shows the cursor's rows and current row now, without waiting for the event loop.
    void syncFromCursor();
    // The cell being edited goes into the cursor (where it stays pending until the row is left).
    void commitEdit();
    // The cell being edited is dropped.
    void discardEdit();
    // The cell being edited goes into the cursor and the row is stored; a
    // new row is dropped when nothing was typed into it.
    void storeRow();
    // A new row after the stored ones (Insert, or Down on the last row).
    void appendRow();

signals:
    // The operator moved the cursor to another row (a detail grid follows it).
    void rowChanged();

protected:
    // Ctrl+Delete deletes the current row after a confirmation; Insert, and
    // Down on the last row, start a new row; Esc drops a new row.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rowChosen(const QModelIndex& current);
    void showCursorRow();

    // A value that did not convert: the message, then the editor again with
    // what was typed, so it can be corrected.
    void editFailed(const QString& text);

    Cursor& cursor_;
    GridModel* model_;
    GridDelegate* delegate_;
    int column_ = 0;          // the column the operator was in, kept across resets
    bool following_ = false;  // moving the selection to the cursor, not the cursor to the selection
};

}  // namespace rp
