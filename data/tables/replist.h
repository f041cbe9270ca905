#pragma once

#include <QString>
#include <functional>

namespace rp {

class DatabaseRegistry;

// The back office's sales reps (its rep table), read for the command line's
// lists.
namespace replist {

// Each rep's code and name as stored (not trimmed), in code order. Throws
// DatabaseError when the table or one of its columns is missing.
void forEach(DatabaseRegistry& databases,
             const std::function<void(const QString& codigo, const QString& nome)>& fn);

}  // namespace replist
}  // namespace rp
