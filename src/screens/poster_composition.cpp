/*
 * Draws a film still with a title band over it, both on screen and into a picture for export.
 * paintEvent() and capture() share paintContent(), so the saved poster matches the visible one
 * except for the rounded corners. The setters only store values and ask for a repaint; the still
 * is read from disk while painting and kept until its path or modification time changes.
 * bandRect() measures the title with the same layout routine that later draws it.
 */
#include "screens/poster_composition.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QtMath>

namespace corvalo {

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
        // The lower bound keeps the line width positive when the box is narrower than its margins
        // and paddings together.
        line.setLineWidth(qMax<qreal>(width, 1));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    // The font's height is the minimum, so an empty title still gets a band one line high.
    return qMax(height, QFontMetricsF(layout.font()).height());
}

} // namespace

PosterComposition::PosterComposition(QWidget *parent)
    : QWidget(parent)
{
    // Qt must clear the background itself, because the rounded shape leaves the corner pixels
    // unpainted.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PosterComposition::setFramePath(const QString &path)
{
    if (path == m_framePath)
        return;
    m_framePath = path;
    update();
}

void PosterComposition::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    update();
}

void PosterComposition::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
}

QFont PosterComposition::titleFont()
{
    QFont font(QStringLiteral("Courier"));
    font.setPixelSize(titlePixelSize);
    font.setWeight(QFont::Bold);
    return font;
}

QRectF PosterComposition::bandRect(const QSizeF &size, const QString &title)
{
    // In a box of 400 by 600 with text 30 high, the band is 360 wide and 40 high, and its top lies
    // at 540.
    const qreal width = size.width() - 2 * bandMargin;
    QTextLayout layout(title, titleFont());
    const qreal textHeight = layOutTitle(layout, width - 2 * bandPaddingX);
    const qreal height = textHeight + 2 * bandPaddingY;
    return QRectF(bandMargin, size.height() - bandMargin - height, width, height);
}

const QImage &PosterComposition::still()
{
    const QFileInfo info(m_framePath);
    const QDateTime modified = info.lastModified();
    // The path alone is not a sufficient key: a new extraction may write the same file name again,
    // which only the modification time reveals.
    if (m_framePath != m_stillPath || modified != m_stillModified) {
        QImageReader reader(m_framePath);
        reader.setAutoTransform(true);
        // A file that cannot be read yields a null image, and paintContent() then leaves the black
        // background showing.
        m_still = reader.read();
        m_stillPath = m_framePath;
        m_stillModified = modified;
    }
    return m_still;
}

void PosterComposition::paintContent(QPainter &painter, const QSizeF &size)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box(QPointF(0, 0), size);
    painter.fillRect(box, Qt::black);

    // The still covers the whole box: scaled to the larger of the two ratios, centred.
    const QImage &image = still();
    if (!image.isNull()) {
        // A 1920 by 1080 still in a box of 300 by 400 gets the ratio 0.37, the larger one. The
        // visible part is then 810 by 1080 image pixels, starting 555 from the left.
        const qreal scale = qMax(size.width() / image.width(), size.height() / image.height());
        const QSizeF shown(size.width() / scale, size.height() / scale);
        const QRectF source(QPointF((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2), shown);
        painter.drawImage(box, image, source);
    }

    const QRectF band = bandRect(size, m_title);
    painter.fillRect(band, QColor(0, 0, 0, bandAlpha));
    // The width equals the one used in bandRect(), so the lines wrap as they were measured and fit
    // the band.
    QTextLayout layout(m_title, titleFont());
    layOutTitle(layout, band.width() - 2 * bandPaddingX);
    painter.setPen(Qt::white);
    layout.draw(&painter, band.topLeft() + QPointF(bandPaddingX, bandPaddingY));
}

void PosterComposition::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_cornerRadius <= 0) {
        paintContent(painter, QSizeF(size()));
        return;
    }
    // On screen: the content through a rounded, anti-aliased shape.
    const qreal ratio = devicePixelRatioF();
    // The buffer is counted in device pixels and rounded up: 301 units at ratio 1.5 need 452
    // pixels.
    QImage content(qCeil(width() * ratio), qCeil(height() * ratio), QImage::Format_ARGB32_Premultiplied);
    content.setDevicePixelRatio(ratio);
    content.fill(Qt::transparent);
    {
        // The inner block ends this painter before the image is used as a brush.
        QPainter contentPainter(&content);
        paintContent(contentPainter, QSizeF(size()));
    }
    QBrush brush(content);
    // The texture holds `ratio` pixels per unit, so it is shrunk by that factor, by half at ratio
    // 2.
    brush.setTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawRoundedRect(rect(), m_cornerRadius, m_cornerRadius);
}

QImage PosterComposition::capture(qreal ratio)
{
    const QSizeF box = boxSize();
    QImage picture(qCeil(box.width() * ratio), qCeil(box.height() * ratio), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paintContent(painter, box);
    return picture;
}

PosterComposition *PosterKey::find() const
{
    // The QPointer turns null when the widget is destroyed, so a forgotten detach() leaves no
    // dangling pointer.
    PosterComposition *composition = m_target.data();
    return composition && composition->isVisible() ? composition : nullptr;
}

QByteArray encodePng(const QImage &picture)
{
    if (picture.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // A failed write discards whatever had already reached the buffer.
    if (!writer.write(picture))
        return {};
    return bytes;
}

} // namespace corvalo
