#include "usecases/check.h"

#include "data/tabelas.h"
#include "posting/problemlist.h"
#include "posting/verificacao.h"

namespace rp::usecase {

CheckOutcome::CheckOutcome() = default;
CheckOutcome::CheckOutcome(CheckOutcome&&) noexcept = default;
CheckOutcome& CheckOutcome::operator=(CheckOutcome&&) noexcept = default;
CheckOutcome::~CheckOutcome() = default;

const ProblemList& CheckOutcome::problemas() const {
    return run_->lista();
}

CheckOutcome check(Tabelas& tabelas, const QString& vendedor) {
    CheckOutcome outcome;
    outcome.run_ = std::make_unique<VerificacaoPedidos>(tabelas);
    outcome.run_->verify(vendedor);
    outcome.staged = tabelas.Pedidos.recordCount();
    return outcome;
}

}  // namespace rp::usecase
