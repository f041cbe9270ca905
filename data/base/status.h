#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

namespace rp {

// Shows one status message: the window sets its status line, the command line prints it.
using StatusFn = std::function<void(const QString&)>;

// How far a long run has got, for a progress bar or line: the step under way
// ("Lendo VENDAS000123_1.txt", "Gravando pedidos"), and done of total in the
// step's own unit (bytes, orders); total 0 when it is not known.
struct Progress {
    QString step;
    qint64 done = 0;
    qint64 total = 0;
};
using ProgressFn = std::function<void(const Progress&)>;

}  // namespace rp
