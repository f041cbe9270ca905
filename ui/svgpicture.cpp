/*
 * Draws the named SVG resources into pixmaps for the buttons, and hands out the program's icon
 * straight from its SVG. Both paths register the resources first, as the lookup under ":/ui"
 * depends on it.
 */
#include "ui/svgpicture.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "data/base/errors.h"

// The drawings are compiled into this static library; referencing the
// initialiser keeps the linker from dropping them.
static void initUiResources() {
    Q_INIT_RESOURCE(ui);
}

namespace rp {

QIcon SvgPicture::icon(const QString& name, int size) {
    initUiResources();
    QSvgRenderer renderer(QStringLiteral(":/ui/%1.svg").arg(name));
    if (!renderer.isValid()) throw Error(QStringLiteral("Figura não encontrada: %1").arg(name));
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // The pixmap is made in device pixels but painted in logical ones: size 32 at ratio 2 gives 64
    // x 64 pixels, while the drawing still fills a 32 x 32 rectangle.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    return QIcon(pixmap);
}

QIcon SvgPicture::programIcon() {
    initUiResources();
    return QIcon(QStringLiteral(":/ui/receber-pedidos.svg"));
}

}  // namespace rp
