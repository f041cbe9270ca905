#pragma once

#include <QDialog>
#include <functional>
#include <memory>

namespace rp {

class WindowCursors;
class TRelSintetico;
class TRelAnalitico;

// "Pedidos Recebidos": the staged orders and the items of the selected order,
// with "Atualizar", "Sintético", "Analítico" and "Cancelar".
//
// Both grids are views on the main window's staging cursors: choosing an
// order moves Pedidos (and Itens follows it); a cell edited in a grid is
// stored when its row is left, or when a command reads the staging tables.
class TFResultadoImportacao : public QDialog {
    Q_OBJECT
public:
    // representante reads the main window's code box.
    TFResultadoImportacao(WindowCursors& tabelas, std::function<QString()> representante,
                          QWidget* parent = nullptr);
    ~TFResultadoImportacao() override;

    // The report forms are created after this window; start-up hands them over.
    void setReports(TRelSintetico* sintetico, TRelAnalitico* analitico);

    // Where the window keeps the size and the column widths the operator
    // gave it, for the next time it opens (this run or a later one). Without
    // it, or before the first closing, it opens at its own size with every
    // column in sight.
    void setLayoutFile(const QString& path);

    void SpeedButton1Click();  // Atualizar
    void SpeedButton2Click();  // Sintético
    void SpeedButton4Click();  // Analítico
    void SpeedButton3Click();  // Cancelar

    // "Cancelar" and the close box: the window closes and writes nothing; a
    // cell or a row still being edited is dropped. Esc does not close it.
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace rp
