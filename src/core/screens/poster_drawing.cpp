#include "core/screens/poster_drawing.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

namespace corvalo::poster {

namespace {

// Lays the title out in lines no wider than `width`, centred, wrapping at word
// boundaries (a word longer than a line is broken anywhere). Yields the text's height.
qreal layOutTitle(QTextLayout &layout, qreal width)
{
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax<qreal>(width, 1));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return qMax(height, QFontMetricsF(layout.font()).height());
}

} // namespace

QFont titleFont()
{
    QFont font(QStringLiteral("Courier"));
    font.setPixelSize(titlePixelSize);
    font.setWeight(QFont::Bold);
    return font;
}

QRectF bandRect(const QSizeF &size, const QString &title)
{
    const qreal width = size.width() - 2 * bandMargin;
    QTextLayout layout(title, titleFont());
    const qreal textHeight = layOutTitle(layout, width - 2 * bandPaddingX);
    const qreal height = textHeight + 2 * bandPaddingY;
    return QRectF(bandMargin, size.height() - bandMargin - height, width, height);
}

void paintPoster(QPainter &painter, const QSizeF &size, const QImage &still, const QString &title)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box(QPointF(0, 0), size);
    painter.fillRect(box, Qt::black);

    // The still covers the whole box: scaled to the larger of the two ratios, centred.
    if (!still.isNull()) {
        const qreal scale = qMax(size.width() / still.width(), size.height() / still.height());
        const QSizeF shown(size.width() / scale, size.height() / scale);
        const QRectF source(QPointF((still.width() - shown.width()) / 2, (still.height() - shown.height()) / 2), shown);
        painter.drawImage(box, still, source);
    }

    const QRectF band = bandRect(size, title);
    painter.fillRect(band, QColor(0, 0, 0, bandAlpha));
    QTextLayout layout(title, titleFont());
    layOutTitle(layout, band.width() - 2 * bandPaddingX);
    painter.setPen(Qt::white);
    layout.draw(&painter, band.topLeft() + QPointF(bandPaddingX, bandPaddingY));
}

QImage renderPoster(const QSizeF &size, qreal ratio, const QImage &still, const QString &title)
{
    QImage picture(qCeil(size.width() * ratio), qCeil(size.height() * ratio), QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return picture;
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paintPoster(painter, size, still, title);
    return picture;
}

QImage readStill(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}

QByteArray encodePng(const QImage &picture)
{
    if (picture.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture))
        return {};
    return bytes;
}

} // namespace corvalo::poster
