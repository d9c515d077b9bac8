#pragma once

#include "core/platform/url_opener.h"

#include <QDBusConnection>
#include <QString>
#include <QUrl>

#include <optional>

namespace corvalo {

// Opens web addresses in the user's default browser, and shows files and folders in the
// desktop's file manager. On Linux a file is shown selected through the file manager's
// freedesktop ShowItems call on the bus, sent without waiting; when no file manager
// answers it, its folder is opened instead. On macOS the Finder shows it selected;
// elsewhere its folder is opened.
class DesktopUrlOpener : public UrlOpener
{
public:
    // On the session bus, connected to when a file is first shown: making the opener
    // never waits for the bus.
    DesktopUrlOpener();
    explicit DesktopUrlOpener(const QDBusConnection &bus);

    bool canOpen(const QUrl &url) const override;
    void open(const QUrl &url) override;
    void reveal(const QString &path) override;

private:
    void showOnBus(const QString &file);

    std::optional<QDBusConnection> m_bus; // none until the session bus is first needed
};

} // namespace corvalo
