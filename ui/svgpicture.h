#pragma once

#include <QIcon>
#include <QString>

namespace rp {

// The button pictures: our own SVG drawings under ":/ui", rendered at the
// size the button shows them (and sharp on high-density screens).
class SvgPicture {
public:
    // name: "receber", "gerarvendas", "voltar", "atualizar", "sintetico", "analitico", "cancelar". Throws
    // rp::Error when the drawing is missing.
    static QIcon icon(const QString& name, int size);
    // The program's own icon (the one installed in the icon theme), at any size.
    static QIcon programIcon();
};

}  // namespace rp
