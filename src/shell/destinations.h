#pragma once

#include <QString>

#include <array>

class QWidget;

namespace corvalo {

struct Services;

// A destination of the main window's rail: its icon, its label and how its tool screen
// is made afresh, in its initial state.
struct Destination
{
    QString icon; // name of an icon in src/resources/icons
    QString label;
    QWidget *(*make)(Services &services) = nullptr;
};

inline constexpr int destinationCount = 6;

// The rail's destinations, top to bottom.
const std::array<Destination, destinationCount> &destinations();

inline const Destination &destination(int index)
{
    return destinations().at(size_t(index));
}

// Makes the tool screen of destination `index` afresh, in its initial state.
inline QWidget *makeToolScreen(int index, Services &services)
{
    return destination(index).make(services);
}

} // namespace corvalo
