#pragma once

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

// The poster as one pure drawing: the still scaled to cover the whole box (cropped,
// centred) and the title band over its lower edge. The preview on screen and the
// exported picture both draw through it, so the export is exactly what is shown.
namespace corvalo::poster {

inline constexpr int bandMargin = 20; // from the left, right and bottom edges
inline constexpr int bandPaddingX = 10;
inline constexpr int bandPaddingY = 5;
inline constexpr int titlePixelSize = 26;
inline constexpr int bandAlpha = 102; // black at 40 %

// "Courier", 26 pixels, bold.
QFont titleFont();
// The title band of a poster of `size`: its height follows the wrapped title, one line
// when the title is empty.
QRectF bandRect(const QSizeF &size, const QString &title);

// Draws the poster into the box from (0, 0) to `size`, in the painter's units.
void paintPoster(QPainter &painter, const QSizeF &size, const QImage &still, const QString &title);

// The poster of a box of `size` units at `ratio` pixels per unit: a picture of
// ceil(ratio × width) by ceil(ratio × height) pixels.
QImage renderPoster(const QSizeF &size, qreal ratio, const QImage &still, const QString &title);

// The still of a file as the preview shows it (its orientation applied); null when it
// cannot be read.
QImage readStill(const QString &path);

// PNG bytes of the picture; empty when the encoder yields nothing.
QByteArray encodePng(const QImage &picture);

} // namespace corvalo::poster
