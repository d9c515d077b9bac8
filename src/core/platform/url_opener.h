#pragma once

#include <QUrl>

namespace corvalo {

// The system's web-address handler.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    virtual bool canOpen(const QUrl &url) const = 0;
    virtual void open(const QUrl &url) = 0;
};

} // namespace corvalo
