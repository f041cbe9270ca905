/*
 * Runs a callable directly, or on PostgreSQL between a savepoint and its release.
 */
#include "data/backend/savepoint.h"

#include <QString>

#include "data/backend/databases.h"

namespace rp::savepoint {

void around(Connection& c, const std::function<void()>& part) {
    if (!c.isPostgres()) {
        part();
        return;
    }
    c.exec(QStringLiteral("SAVEPOINT rp_parte"));
    try {
        part();
        c.exec(QStringLiteral("RELEASE SAVEPOINT rp_parte"));
    } catch (...) {
        // In a failed transaction PostgreSQL refuses ordinary statements until this rollback, so
        // it comes before the caller sees the error.
        c.exec(QStringLiteral("ROLLBACK TO SAVEPOINT rp_parte"));
        throw;
    }
}

}  // namespace rp::savepoint
