#include "ui/icons.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <algorithm>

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

namespace {

// Draws a tinted icon at the size, pixel ratio and mode it is asked for, when it is
// asked for: a button's icon costs nothing until it is drawn (a screen makes many, most
// of them for buttons that are hidden or disabled), and each size is drawn sharp from
// the SVG rather than scaled down from one large picture. Drawn sizes are kept in the
// pixmap cache.
class TintedIconEngine final : public QIconEngine
{
public:
    TintedIconEngine(QString name, QColor colour)
        : m_name(std::move(name))
        , m_colour(colour)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), drawn);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        const int side = std::max(1, std::min(size.width(), size.height()));
        const QColor colour = mode == QIcon::Disabled ? QColor(0x6c, 0x75, 0x7a) : m_colour;
        const QString key = QStringLiteral("corvalo-icon/%1/%2/%3").arg(m_name, colour.name(QColor::HexArgb)).arg(side);
        QPixmap drawn;
        if (!QPixmapCache::find(key, &drawn)) {
            drawn = icons::pixmap(m_name, colour, side, 1.0);
            QPixmapCache::insert(key, drawn);
        }
        return drawn;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QIconEngine *clone() const override { return new TintedIconEngine(m_name, m_colour); }
    QString key() const override { return QStringLiteral("corvalo-tinted"); }
    bool isNull() override { return m_name.isEmpty(); }

private:
    QString m_name;
    QColor m_colour;
};

} // namespace

QIcon icon(const QString &name, const QColor &colour)
{
    // Disabled, an icon is drawn in the disabled text's grey.
    return QIcon(new TintedIconEngine(name, colour));
}

} // namespace corvalo::icons
