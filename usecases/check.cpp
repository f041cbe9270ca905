/*
 * Runs the check over the staged orders and returns its outcome, which owns the CheckRun that its
 * problem list is read from.
 */
#include "usecases/check.h"

#include "data/journals/problemlist.h"
#include "data/journals/stagedorders.h"
#include "posting/checkrun.h"

namespace rp::usecase {

// Defined here, where CheckRun is a complete type: the unique_ptr cannot destroy it from the
// header's forward declaration.
CheckOutcome::CheckOutcome() = default;
CheckOutcome::CheckOutcome(CheckOutcome&&) noexcept = default;
CheckOutcome& CheckOutcome::operator=(CheckOutcome&&) noexcept = default;
CheckOutcome::~CheckOutcome() = default;

const ProblemList& CheckOutcome::problemas() const {
    // Needs an outcome returned by check(): a default-made or moved-from one has no run_.
    return run_->lista();
}

CheckOutcome check(DatabaseRegistry& databases, const QString& vendedor) {
    CheckOutcome outcome;
    outcome.run_ = std::make_unique<CheckRun>(databases);
    outcome.run_->verify(vendedor);
    outcome.staged = StagedOrders(databases, {}, {}).count();
    return outcome;
}

}  // namespace rp::usecase
