#pragma once

#include <QString>

namespace rp::repcode {

// "0" in front until the text has six characters; longer texts are kept whole.
// Nothing is trimmed: " 12" becomes "000 12".
QString normalize(const QString& code);

// The code read as a number and written with "000000" (posting, reports).
// Throws ConversionError "'%s' is not a valid integer value" when it is not a number.
QString asNumberText(const QString& code);

}  // namespace rp::repcode
