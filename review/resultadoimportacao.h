#pragma once

#include <QDialog>
#include <functional>

namespace rp {

class Tabelas;
class TRelSintetico;
class TRelAnalitico;

// "Pedidos Recebidos": the staged orders and the items of the selected order,
// with "Atualizar", "Sintético", "Analítico" and "Cancelar".
class TFResultadoImportacao : public QDialog {
    Q_OBJECT
public:
    // representante reads the main window's code box.
    TFResultadoImportacao(Tabelas& tabelas, std::function<QString()> representante, QWidget* parent = nullptr);
    ~TFResultadoImportacao() override;

    // The report forms are created after this window; start-up hands them over.
    void setReports(TRelSintetico* sintetico, TRelAnalitico* analitico);

    void SpeedButton1Click();  // Atualizar
    void SpeedButton2Click();  // Sintético
    void SpeedButton4Click();  // Analítico
    void SpeedButton3Click();  // Cancelar

private:
    struct Impl;
    Impl* d_;
};

}  // namespace rp
