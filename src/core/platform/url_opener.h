#pragma once

#include <QString>
#include <QUrl>

namespace corvalo {

// The system's web-address handler and file manager.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    virtual bool canOpen(const QUrl &url) const = 0;
    virtual void open(const QUrl &url) = 0;
    // Shows the local `path` in the file manager without waiting for it: a folder is
    // opened, a file is shown in its folder, selected where the platform allows.
    virtual void reveal(const QString &path) = 0;
};

} // namespace corvalo
