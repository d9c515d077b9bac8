#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace corvalo {

// Transient notices at the bottom of the window.
class Notices
{
public:
    virtual ~Notices() = default;
    // Shows `text` for 4 seconds, on `background` when given, else in the usual
    // colours. A notice shown while another is up waits behind it.
    virtual void show(const QString &text, std::optional<QColor> background = std::nullopt) = 0;

    static QColor errorRed();
};

} // namespace corvalo
