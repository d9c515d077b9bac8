#include "ui/platform/dbus_desktop_notifier.h"

#include <QApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QVariantMap>

#if QT_CONFIG(systemtrayicon)
#include <QSystemTrayIcon>
#endif

// Linux desktops show notifications through the freedesktop service on the session bus;
// other systems through the system tray.
#if defined(Q_OS_LINUX) && QT_CONFIG(dbus)
#define CORVALO_NOTIFY_ON_BUS 1
#else
#define CORVALO_NOTIFY_ON_BUS 0
#endif

namespace corvalo {

namespace {

// The desktop entry's id, which also names the installed icon (app.corvalo.Corvalo);
// empty when the program was not given one.
QString desktopEntryId()
{
    const QLatin1String suffix(".desktop");
    QString id = QGuiApplication::desktopFileName();
    if (id.endsWith(suffix))
        id.chop(suffix.size());
    return id;
}

} // namespace

DBusDesktopNotifier::DBusDesktopNotifier(QWidget *window)
    : m_window(window)
{
}

DBusDesktopNotifier::DBusDesktopNotifier(QWidget *window, const QDBusConnection &bus)
    : m_window(window)
    , m_bus(bus)
{
}

void DBusDesktopNotifier::notify(const QString &title, const QString &body)
{
#if CORVALO_NOTIFY_ON_BUS
    showOnBus(title, body);
#else
    showInTray(title, body);
#endif
    if (m_window)
        QApplication::alert(m_window);
}

void DBusDesktopNotifier::showOnBus(const QString &title, const QString &body)
{
    const QString entry = desktopEntryId();
    QVariantMap hints{{QStringLiteral("urgency"), QVariant::fromValue(uchar(1))}}; // normal
    if (!entry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), entry);

    // Notify(app_name s, replaces_id u, app_icon s, summary s, body s, actions as,
    //        hints a{sv}, expire_timeout i) -> id u
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("/org/freedesktop/Notifications"),
                                                       QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("Notify"));
    // The body may be read as simple markup by the service: a file name holding "&" or
    // "<" is escaped so that it shows as it is.
    call << QStringLiteral("Corvalo") << uint(0) << entry << title << body.toHtmlEscaped() << QStringList() << hints
         << int(-1);

    if (!m_bus)
        m_bus = QDBusConnection::sessionBus();
    const QDBusPendingCall pending = m_bus->asyncCall(call);
    if (pending.isFinished()) {
        // Not sent: there is no bus. A watcher would never report this, so the failure is
        // reported here, once notify() has returned.
        if (pending.isError())
            QMetaObject::invokeMethod(
                this, [this, error = pending.error().message()] { Q_EMIT notifyFailed(error); }, Qt::QueuedConnection);
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(pending, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        if (finished->isError())
            Q_EMIT notifyFailed(finished->error().message());
    });
}

void DBusDesktopNotifier::showInTray(const QString &title, const QString &body)
{
#if QT_CONFIG(systemtrayicon)
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
        return;
    if (!m_tray) {
        m_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
        m_tray->show(); // a message needs the icon in the tray
    }
    m_tray->showMessage(title, body, QSystemTrayIcon::Information);
#else
    Q_UNUSED(title);
    Q_UNUSED(body);
#endif
}

} // namespace corvalo
