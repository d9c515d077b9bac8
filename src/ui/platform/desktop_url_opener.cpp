#include "ui/platform/desktop_url_opener.h"

#include <QDesktopServices>

namespace corvalo {

bool DesktopUrlOpener::canOpen(const QUrl &url) const
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

void DesktopUrlOpener::open(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

} // namespace corvalo
