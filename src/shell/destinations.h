#pragma once

#include <QString>

class QWidget;

namespace corvalo {

struct Services;

// The six destinations of the main window's rail, top to bottom.
struct Destination
{
    QString icon; // name of an icon in src/resources/icons
    QString label;
};

inline constexpr int destinationCount = 6;
Destination destination(int index);

// Makes the tool screen of destination `index` afresh, in its initial state.
QWidget *makeToolScreen(int index, Services &services);

} // namespace corvalo
