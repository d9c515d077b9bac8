#pragma once

#include "core/screens/main_layout_state.h"

#include <QList>

#include <array>

class QWidget;

namespace corvalo {

struct Services;

// A tool screen of the main window's rail: its destination (icon and label) and how
// the screen is made afresh, in its initial state.
struct ToolScreen
{
    Destination destination;
    QWidget *(*make)(Services &services) = nullptr;
};

inline constexpr int destinationCount = 7;

// The rail's tool screens, top to bottom.
const std::array<ToolScreen, destinationCount> &toolScreens();

// The rail's destinations, top to bottom, for the main window's state.
QList<Destination> railDestinations();

// The destination whose screen runs the jobs of `tool` (as jobs name their screen), or -1.
int destinationOfTool(const QString &tool);

// Makes the tool screen of destination `index` afresh, in its initial state.
inline QWidget *makeToolScreen(int index, Services &services)
{
    return toolScreens().at(size_t(index)).make(services);
}

} // namespace corvalo
