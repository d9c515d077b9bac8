#pragma once

#include <QString>

namespace corvalo {

// The desktop's notifications: a message that shows outside the window.
class DesktopNotifier
{
public:
    virtual ~DesktopNotifier() = default;
    // Shows `body` under `title`; never blocks and never fails loudly (a desktop without
    // a notification service shows nothing).
    virtual void notify(const QString &title, const QString &body) = 0;
};

} // namespace corvalo
