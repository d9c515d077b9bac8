// Showing an output in the desktop's file manager: the ShowItems call as a file manager on
// a private bus receives it, and the folder opened instead where nobody answers it.
#include "support/files.h"
#include "support/private_bus.h"
#include "support/test_services.h"
#include "ui/platform/desktop_url_opener.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QTest>

#include <optional>

using namespace corvalo;
using namespace corvalo::testing;

namespace {

// A file manager of the test's own: keeps every ShowItems call it is sent.
class RecordingFileManager : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    struct Call
    {
        QString signature;
        QStringList uris;
        QString startupId;
    };
    QList<Call> calls;

public Q_SLOTS:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        calls.append({message().signature(), uris, startupId});
    }
};

// Stands in for the desktop's handler of local addresses: keeps what it is asked to open.
class OpenedFolders : public QObject
{
    Q_OBJECT
public:
    OpenedFolders() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedFolders() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

const QString unreachableBus = QStringLiteral("unix:path=/nonexistent/corvalo-test-bus");

} // namespace

class DesktopUrlOpenerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aFileIsShownSelectedByTheFileManager()
    {
        PrivateBus bus;
        QVERIFY2(!bus.address().isEmpty(), qPrintable(bus.error()));
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("หนัง ใหม่ #1.torrent"));
        writeFile(file, "d8:announce0:e");
        OpenedFolders folders;
        {
            QDBusConnection serviceSide = QDBusConnection::connectToBus(bus.address(), QStringLiteral("file-manager"));
            RecordingFileManager manager;
            QVERIFY(serviceSide.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                               QDBusConnection::ExportAllSlots));
            QVERIFY(serviceSide.registerService(QStringLiteral("org.freedesktop.FileManager1")));

            DesktopUrlOpener opener(QDBusConnection::connectToBus(bus.address(), QStringLiteral("opener")));
            opener.reveal(file);
            QVERIFY(waitUntil([&] { return !manager.calls.isEmpty(); }, 5000));
            QCOMPARE(manager.calls.size(), 1);
            QCOMPARE(manager.calls.first().signature, QStringLiteral("ass"));
            // An address the file manager can read back: every byte outside ASCII encoded.
            const QString uri = manager.calls.first().uris.value(0);
            QCOMPARE(manager.calls.first().uris.size(), 1);
            QVERIFY2(uri.startsWith(QStringLiteral("file:///")) && !uri.contains(u' ') && uri.isSimpleText(),
                     qPrintable(uri));
            QCOMPARE(QUrl(uri).toLocalFile(), file);
            QVERIFY(manager.calls.first().startupId.isEmpty());
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
        QDBusConnection::disconnectFromBus(QStringLiteral("opener"));
        QTest::qWait(50); // a watch window: no folder is opened after all
        QVERIFY(folders.opened.isEmpty());
    }

    // Without a file manager on the bus, or without a bus, the file's folder is opened.
    void theFolderIsOpenedWhereNoFileManagerAnswers_data()
    {
        QTest::addColumn<bool>("withBus");
        QTest::newRow("a bus without a file manager") << true;
        QTest::newRow("no bus at all") << false;
    }
    void theFolderIsOpenedWhereNoFileManagerAnswers()
    {
        QFETCH(bool, withBus);
        std::optional<PrivateBus> bus;
        if (withBus) {
            bus.emplace();
            QVERIFY2(!bus->address().isEmpty(), qPrintable(bus->error()));
        }
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("clip_converted.mp4"));
        writeFile(file, "x");
        OpenedFolders folders;
        {
            DesktopUrlOpener opener(
                QDBusConnection::connectToBus(withBus ? bus->address() : unreachableBus, QStringLiteral("opener")));
            opener.reveal(file);
            QVERIFY(waitUntil([&] { return !folders.opened.isEmpty(); }, 5000));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("opener"));
        QCOMPARE(folders.opened, QList<QUrl>{QUrl::fromLocalFile(folder.path())});
    }

    void aFolderIsOpenedItself()
    {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("Movie A (2024)")));
        OpenedFolders folders;
        DesktopUrlOpener opener{QDBusConnection(QString())};
        opener.reveal(folder.filePath(QStringLiteral("Movie A (2024)")));
        QCOMPARE(folders.opened, QList<QUrl>{QUrl::fromLocalFile(folder.filePath(QStringLiteral("Movie A (2024)")))});
    }
};

int main(int argc, char *argv[])
{
    // Nothing in this process may reach the user's own session bus or file manager.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvalo-test-bus");
    QApplication app(argc, argv);
    DesktopUrlOpenerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "desktop_url_opener_test.moc"
