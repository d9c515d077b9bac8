#include "ui/platform/desktop_url_opener.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

// Linux file managers take the freedesktop FileManager1 calls on the session bus.
#if defined(Q_OS_LINUX) && QT_CONFIG(dbus)
#define CORVALO_REVEAL_ON_BUS 1
#else
#define CORVALO_REVEAL_ON_BUS 0
#endif

namespace corvalo {

namespace {

void openFolder(const QString &folder)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace

DesktopUrlOpener::DesktopUrlOpener() = default;

DesktopUrlOpener::DesktopUrlOpener(const QDBusConnection &bus)
    : m_bus(bus)
{
}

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

void DesktopUrlOpener::reveal(const QString &path)
{
    const QFileInfo item(path);
    if (item.isDir()) {
        openFolder(item.absoluteFilePath());
        return;
    }
#if defined(Q_OS_MACOS)
    // The Finder shows the file selected.
    if (!QProcess::startDetached(QStringLiteral("/usr/bin/open"), {QStringLiteral("-R"), item.absoluteFilePath()}))
        openFolder(item.absolutePath());
#elif CORVALO_REVEAL_ON_BUS
    showOnBus(item.absoluteFilePath());
#else
    openFolder(item.absolutePath());
#endif
}

void DesktopUrlOpener::showOnBus(const QString &file)
{
    // ShowItems(uris as, startup_id s): the file manager shows the folder of each item
    // with the item selected.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    call << QStringList{QString::fromLatin1(QUrl::fromLocalFile(file).toEncoded())} << QString();
    const QString folder = QFileInfo(file).absolutePath();
    if (!m_bus)
        m_bus = QDBusConnection::sessionBus();
    const QDBusPendingCall pending = m_bus->asyncCall(call);
    if (pending.isFinished()) {
        // Not sent: there is no bus.
        if (pending.isError())
            openFolder(folder);
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(pending);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [folder](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        if (finished->isError())
            openFolder(folder);
    });
}

} // namespace corvalo
