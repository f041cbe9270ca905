#include "posting/itemtotal.h"

#include <cmath>

namespace rp::itemtotal {

double cents(double value) {
    const double scaled = value * 100.0;
    return std::round(scaled + (scaled >= 0 ? 1e-7 : -1e-7)) / 100.0;
}

Values compute(double quantidade, double unitario, double percDesc) {
    Values v;
    v.bruto = cents(quantidade * unitario);
    v.desconto = cents(v.bruto * percDesc / 100.0);
    v.total = cents(v.bruto - v.desconto);
    return v;
}

bool differ(double a, double b) {
    // Sums of cents carry binary noise: a cent and a hair is still a cent.
    return std::fabs(a - b) > 0.01 + 1e-9;
}

}  // namespace rp::itemtotal
