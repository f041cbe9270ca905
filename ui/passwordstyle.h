#pragma once

#include <QProxyStyle>

namespace rp {

// Password boxes show one "*" per character, as the operators know them,
// instead of the platform's bullet.
class PasswordStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

}  // namespace rp
