#pragma once

#include <QColor>
#include <QDialog>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace rp {

class DatabaseRegistry;

// "Histórico": the runs of Receber, Gerar Vendas and Atualizar that the run
// journal holds, newest first, with the details of the one selected. F3 in
// the main window opens it.
class THistorico : public QDialog {
    Q_OBJECT
public:
    explicit THistorico(DatabaseRegistry& databases, QWidget* parent = nullptr);
    ~THistorico() override;

    // Reads the journal again (the rep box filters it). Errors are shown in the window.
    void reload();

    QLineEdit* Vendedor;
    QTableWidget* Execucoes;
    QPlainTextEdit* Detalhes;

    // How many runs the list shows at the most.
    static constexpr int kLimit = 1000;
    // The colour of a failed run's row and of one the operator stopped.
    static constexpr QColor kErro = QColor(176, 0, 0);
    static constexpr QColor kInterrompido = QColor(168, 92, 0);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace rp
