#pragma once

#include <functional>

namespace rp {

class Connection;

// Part of a transaction that can fail and be undone alone, the rest going
// on: on PostgreSQL a failed statement ends the whole transaction, so the
// part runs inside a savepoint, released when it succeeds and rolled back
// to when it throws (and the error thrown on). SQLite undoes a failed
// statement by itself: there the part simply runs.
namespace savepoint {

void around(Connection& connection, const std::function<void()>& part);

}  // namespace savepoint
}  // namespace rp
