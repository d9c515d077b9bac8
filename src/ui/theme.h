#pragma once

#include <QColor>
#include <QString>

class QApplication;

namespace corvalo::theme {

// Makes the resources of the core library available (it is a static library).
void initResources();

// Fusion with a dark palette derived from a blue-grey seed, the English (United
// States) locale and an application font that falls back to colour emoji.
void apply(QApplication &app);

QColor seed();
QColor primary();     // accent for focus, selection and raised buttons
QColor surface();     // window background
QColor surfaceHigh(); // cards, fields
QColor onSurface();   // text
QColor dimmed();      // white at 70 %
QColor faint();       // white at 24 %, placeholder icons
QColor amber();       // warnings
QColor blueAccent();
QColor greenAccent();
QColor redAccent();
QColor indigo();

// The style sheet of a filled main button: `fill` with `text` in semi-bold, a lighter
// fill under the pointer, and the disabled colours. `extra` adds declarations to the
// normal state (padding, font size).
QString filledButtonStyle(const QColor &fill, const QColor &text, const QColor &disabledFill,
                          const QColor &disabledText, const QString &extra = QString());
// The light blue main button of the sign-in, start-up, torrent and batch screens.
QString primaryButtonStyle(const QString &extra = QString());

} // namespace corvalo::theme
