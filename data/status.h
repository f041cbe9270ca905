#pragma once

#include <QString>
#include <functional>

namespace rp {

// Shows one status message: the window sets its status line, the command line prints it.
using StatusFn = std::function<void(const QString&)>;

}  // namespace rp
