#pragma once

#include <QString>

#include "data/base/status.h"

namespace rp {

// What a run's done and total count: shown as a share ("45%"), as counts
// ("4.500 de 10.000") or as sizes ("1,2 MB de 3,4 MB").
enum class ProgressUnit { Percent, Count, Bytes };

// How far the run has got, with the regional separators. Without a total
// only what is done ("4.500", "1,2 MB"); a share without a total is empty.
QString progressAmount(const Progress& progress, ProgressUnit unit);

// The step and the amount: "Gravando os pedidos de VENDAS000123_001.txt: 45%".
QString progressLine(const Progress& progress, ProgressUnit unit);

// The share done in thousandths (0 to 1000), for a bar; 0 without a total.
int progressPermille(const Progress& progress);

}  // namespace rp
