#pragma once

namespace rp::itemtotal {

// An item's values as the device works them out: VL_BRUTO = QUANTIDADE ×
// VL_UNITARIO and VL_DESC = VL_BRUTO × PERC_DESC / 100, each rounded to
// cents, and VL_TOTAL = VL_BRUTO − VL_DESC.
struct Values {
    double bruto = 0;
    double desconto = 0;
    double total = 0;
};
Values compute(double quantidade, double unitario, double percDesc);

// Rounded to cents, halves away from zero; binary noise (2,675 stored as
// 2,67499…) does not turn a half down.
double cents(double value);

// Whether two amounts differ by more than one cent.
bool differ(double a, double b);

}  // namespace rp::itemtotal
