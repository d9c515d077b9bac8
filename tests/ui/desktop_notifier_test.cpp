// Desktop notifications: the Notify call as a notification service on a private bus
// receives it, and a desktop where nobody answers.

#include "support/private_bus.h"
#include "support/test_services.h"
#include "ui/platform/dbus_desktop_notifier.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <optional>

using namespace corvalo;
using testing::PrivateBus;

namespace {

const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString servicePath = QStringLiteral("/org/freedesktop/Notifications");

// A notification service of the test's own: keeps every Notify call it is sent.
class RecordingNotificationService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call
    {
        QString signature;
        QString appName;
        uint replacesId;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout;
    };
    QList<Call> calls;

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout)
    {
        calls.append(
            {message().signature(), appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
        return uint(calls.size());
    }
};

// Connections to one private bus under names of their own, closed before the bus stops.
class BusConnections
{
public:
    explicit BusConnections(const QString &address)
        : m_address(address)
    {
    }
    ~BusConnections()
    {
        for (const QString &name : std::as_const(m_names))
            QDBusConnection::disconnectFromBus(name);
    }
    QDBusConnection open(const QString &name)
    {
        m_names.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QString m_address;
    QStringList m_names;
};

bool serve(QDBusConnection &connection, RecordingNotificationService &service)
{
    return connection.registerObject(servicePath, &service, QDBusConnection::ExportAllSlots)
           && connection.registerService(serviceName);
}

} // namespace

class DesktopNotifierTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QGuiApplication::setDesktopFileName(QStringLiteral("app.corvalo.Corvalo")); }

    void sendsTheNotificationToTheService()
    {
        PrivateBus bus;
        QVERIFY2(!bus.address().isEmpty(), qPrintable(bus.error()));
        BusConnections connections(bus.address());
        QDBusConnection serviceSide = connections.open(QStringLiteral("notification-service"));
        QVERIFY2(serviceSide.isConnected(), qPrintable(serviceSide.lastError().message()));
        RecordingNotificationService service;
        QVERIFY(serve(serviceSide, service));

        QWidget window;
        DBusDesktopNotifier notifier(&window, connections.open(QStringLiteral("notifier")));
        QSignalSpy failed(&notifier, &DBusDesktopNotifier::notifyFailed);
        const QString body = QStringLiteral("แปลงไฟล์เสร็จแล้ว: movie_converted.mp4");
        notifier.notify(QStringLiteral("Corvalo"), body);

        // A call the service cannot take (another signature) comes back as a failure.
        QVERIFY(testing::waitUntil([&] { return !service.calls.isEmpty() || !failed.isEmpty(); }, 5000));
        QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
        QCOMPARE(service.calls.size(), 1);
        const auto &call = service.calls.first();
        QCOMPARE(call.signature, QStringLiteral("susssasa{sv}i"));
        QCOMPARE(call.appName, QStringLiteral("Corvalo"));
        QCOMPARE(call.replacesId, 0u);
        QCOMPARE(call.appIcon, QStringLiteral("app.corvalo.Corvalo"));
        QCOMPARE(call.summary, QStringLiteral("Corvalo"));
        QCOMPARE(call.body, body);
        QVERIFY(call.actions.isEmpty());
        QCOMPARE(call.hints.keys(), (QStringList{QStringLiteral("desktop-entry"), QStringLiteral("urgency")}));
        QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")), QVariant(QStringLiteral("app.corvalo.Corvalo")));
        const QVariant urgency = call.hints.value(QStringLiteral("urgency"));
        QCOMPARE(urgency.metaType(), QMetaType::fromType<uchar>()); // a byte, as the service expects
        QCOMPARE(urgency.value<uchar>(), uchar(1));
        QCOMPARE(call.expireTimeout, -1);
    }

    // notify() returns at once; the failure arrives later as a signal and nothing else.
    void reportsAFailureLaterWhenNobodyAnswers_data()
    {
        QTest::addColumn<bool>("withBus");
        QTest::newRow("a bus without a notification service") << true;
        QTest::newRow("no bus at all") << false;
    }
    void reportsAFailureLaterWhenNobodyAnswers()
    {
        QFETCH(bool, withBus);
        std::optional<PrivateBus> bus;
        QString address = QStringLiteral("unix:path=/nonexistent/corvalo-test-bus");
        if (withBus) {
            bus.emplace();
            QVERIFY2(!bus->address().isEmpty(), qPrintable(bus->error()));
            address = bus->address();
        }
        BusConnections connections(address);
        QDBusConnection connection = connections.open(QStringLiteral("notifier"));
        QCOMPARE(connection.isConnected(), withBus);

        QWidget window;
        DBusDesktopNotifier notifier(&window, connection);
        QSignalSpy failed(&notifier, &DBusDesktopNotifier::notifyFailed);
        notifier.notify(QStringLiteral("Corvalo"), QStringLiteral("ดาวน์โหลดเสร็จแล้ว"));
        QCOMPARE(failed.size(), 0);
        QVERIFY(failed.wait(5000));
        QCOMPARE(failed.size(), 1);
        QVERIFY(!failed.first().first().toString().isEmpty());
    }

    // A notification service that starts after the program (or restarts) gets the next one.
    void reachesAServiceThatAppearsLater()
    {
        PrivateBus bus;
        QVERIFY2(!bus.address().isEmpty(), qPrintable(bus.error()));
        BusConnections connections(bus.address());
        QWidget window;
        DBusDesktopNotifier notifier(&window, connections.open(QStringLiteral("notifier")));
        QSignalSpy failed(&notifier, &DBusDesktopNotifier::notifyFailed);
        notifier.notify(QStringLiteral("Corvalo"), QStringLiteral("ก่อน"));
        QVERIFY(failed.wait(5000));

        QDBusConnection serviceSide = connections.open(QStringLiteral("notification-service"));
        RecordingNotificationService service;
        QVERIFY(serve(serviceSide, service));
        notifier.notify(QStringLiteral("Corvalo"), QStringLiteral("หลัง"));
        QVERIFY(testing::waitUntil([&] { return !service.calls.isEmpty(); }, 5000));
        QCOMPARE(service.calls.first().body, QStringLiteral("หลัง"));
        QCOMPARE(failed.size(), 1);
    }
};

int main(int argc, char *argv[])
{
    // Nothing in this process may reach the user's own session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvalo-test-bus");
    QApplication app(argc, argv);
    DesktopNotifierTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "desktop_notifier_test.moc"
