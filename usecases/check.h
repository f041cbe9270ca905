#pragma once

#include <QString>
#include <memory>

namespace rp {

class ProblemList;
class CheckRun;
class DatabaseRegistry;

namespace usecase {

struct CheckOutcome {
    CheckOutcome();
    CheckOutcome(CheckOutcome&&) noexcept;
    CheckOutcome& operator=(CheckOutcome&&) noexcept;
    ~CheckOutcome();

    int staged = 0;  // the staged orders checked
    // Every problem found, in the orders' order, read back from where the
    // check wrote them (a large staged set can have as many as orders).
    const ProblemList& problemas() const;

private:
    friend CheckOutcome check(DatabaseRegistry& databases, const QString& vendedor);
    std::unique_ptr<CheckRun> run_;
};

// The check before posting, over the staged orders as they stand, for the
// rep `vendedor` (as the code box holds it). Nothing is written and nothing
// is journalled. Throws rp::Error, also when the staging is another rep's or
// cannot be checked.
CheckOutcome check(DatabaseRegistry& databases, const QString& vendedor);

}  // namespace usecase
}  // namespace rp
