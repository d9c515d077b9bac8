#pragma once

#include <QColor>

class QApplication;

namespace corvalo::theme {

// Makes the resources of the core library available (it is a static library).
void initResources();

// Fusion with a dark palette derived from a blue-grey seed, the English (United
// States) locale and an application font that falls back to colour emoji.
void apply(QApplication &app);

QColor seed();
QColor primary();       // accent for focus, selection and raised buttons
QColor surface();       // window background
QColor surfaceHigh();   // cards, fields
QColor onSurface();     // text
QColor dimmed();        // white at 70 %
QColor faint();         // white at 24 %, placeholder icons
QColor amber();         // warnings
QColor blueAccent();
QColor greenAccent();
QColor redAccent();
QColor indigo();

} // namespace corvalo::theme
