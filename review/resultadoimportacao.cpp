#include "review/resultadoimportacao.h"

namespace rp {
// PLACEHOLDER: replaced by the received-orders window work.
struct TFResultadoImportacao::Impl {};
TFResultadoImportacao::TFResultadoImportacao(Tabelas&, std::function<QString()>, QWidget* parent)
    : QDialog(parent), d_(nullptr) {}
TFResultadoImportacao::~TFResultadoImportacao() = default;
void TFResultadoImportacao::setReports(TRelSintetico*, TRelAnalitico*) {}
void TFResultadoImportacao::SpeedButton1Click() {}
void TFResultadoImportacao::SpeedButton2Click() {}
void TFResultadoImportacao::SpeedButton4Click() {}
void TFResultadoImportacao::SpeedButton3Click() { reject(); }
}  // namespace rp
