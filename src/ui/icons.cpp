#include "ui/icons.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace corvalo::icons {

QPixmap pixmap(const QString &name, const QColor &colour, int size, qreal devicePixelRatio)
{
    QFile file(QStringLiteral(":/icons/%1.svg").arg(name));
    QByteArray svg;
    if (file.open(QIODevice::ReadOnly))
        svg = file.readAll();
    svg.replace("currentColor", colour.name(QColor::HexRgb).toUtf8());
    QSvgRenderer renderer(svg);
    const int pixels = qCeil(size * devicePixelRatio);
    QPixmap result(pixels, pixels);
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(colour.alphaF());
        renderer.render(&painter);
    }
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

QIcon icon(const QString &name, const QColor &colour)
{
    QIcon result;
    result.addPixmap(pixmap(name, colour, 48, 2.0));
    QColor disabled(0x6c, 0x75, 0x7a);
    result.addPixmap(pixmap(name, disabled, 48, 2.0), QIcon::Disabled);
    return result;
}

} // namespace corvalo::icons
