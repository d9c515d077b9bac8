#pragma once

#include "core/platform/url_opener.h"

#include <QUrl>

namespace corvalo {

// Opens web addresses in the user's default browser.
class DesktopUrlOpener : public UrlOpener
{
public:
    bool canOpen(const QUrl &url) const override;
    void open(const QUrl &url) override;
};

} // namespace corvalo
