#pragma once

#include "core/platform/desktop_notifier.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QSystemTrayIcon;

namespace corvalo {

// The desktop's notifications and the dock's or taskbar's call for attention to `window`.
// On Linux a notification is a call to the freedesktop notification service on the bus,
// sent without waiting for its answer; elsewhere it is a message of the system tray.
class DBusDesktopNotifier : public QObject, public DesktopNotifier
{
    Q_OBJECT
public:
    // On the session bus, connected to at the first notification: making the notifier
    // never waits for the bus.
    explicit DBusDesktopNotifier(QWidget *window);
    DBusDesktopNotifier(QWidget *window, const QDBusConnection &bus);

    // Names the program "Corvalo" and, by the application's desktop file name, its desktop
    // entry and icon.
    void notify(const QString &title, const QString &body) override;

Q_SIGNALS:
    // The notification service refused a notification or could not be reached (no service
    // on the bus, no bus); `error` is the bus's description. Reported after notify() has
    // returned, and nowhere else.
    void notifyFailed(const QString &error);

private:
    void showOnBus(const QString &title, const QString &body);
    void showInTray(const QString &title, const QString &body);

    QPointer<QWidget> m_window;
    std::optional<QDBusConnection> m_bus; // none until the session bus is first needed
    QSystemTrayIcon *m_tray = nullptr;    // made at the first message
};

} // namespace corvalo
