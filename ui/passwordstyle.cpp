/*
 * Overrides a single style hint, the password character, and leaves all the others to the proxied
 * style.
 */
#include "ui/passwordstyle.h"

namespace rp {

int PasswordStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const {
    if (hint == QStyle::SH_LineEdit_PasswordCharacter) return int(u'*');
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

}  // namespace rp
