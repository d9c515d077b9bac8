#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The program's own line icons (src/resources/icons/NAME.svg, drawn on a 24-unit grid
// with stroke="currentColor"), tinted when they are loaded.
namespace corvalo::icons {

QIcon icon(const QString &name, const QColor &colour);
QPixmap pixmap(const QString &name, const QColor &colour, int size, qreal devicePixelRatio = 2.0);

} // namespace corvalo::icons
