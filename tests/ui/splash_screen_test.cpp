// The start-up probe: its three outcomes, retries, the download button, and outcomes
// that arrive after the screen was replaced; and the window's word that its first frame
// is drawn, which the start waits for with what can come later.

#include "core/engine/engine_choice.h"
#include "ui/shell/corvalo_app.h"
#include "ui/theme.h"
#include "ui/screens/splash_screen.h"
#include "support/fake_docker.h"
#include "support/test_services.h"

#include <QFile>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace corvalo;
using namespace std::chrono_literals;
using corvalo::testing::FakeDocker;
using corvalo::testing::TestServices;

namespace {
SplashScreen *makeSplash(TestServices &test, QWidget *parent = nullptr)
{
    auto *splash = new SplashScreen(test.services, parent);
    splash->state()->probeDelay = 30ms;
    return splash;
}
bool visible(QWidget *splash, const char *name)
{
    auto *widget = splash->findChild<QWidget *>(QString::fromLatin1(name));
    return widget && widget->isVisible();
}

// The folder of a Docker client of its own on this machine (not a script that hands
// over to another engine's command), or empty when there is none.
QString realClientFolder()
{
    for (const QString &folder : {QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin")}) {
        QFile client(folder + QStringLiteral("/docker"));
        if (client.open(QIODevice::ReadOnly) && !client.read(2).startsWith("#!"))
            return folder;
    }
    return {};
}

// Sets an environment variable for the scope of a test case.
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const QByteArray &value)
        : m_name(name)
        , m_was(qEnvironmentVariableIsSet(name))
        , m_before(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (m_was)
            qputenv(m_name, m_before);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *m_name;
    bool m_was;
    QByteArray m_before;
};
} // namespace

class SplashScreenTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void engineReadyHandsOverToTheGate()
    {
        FakeDocker fake;
        TestServices test([&] { return fake.searchPath(); });
        std::unique_ptr<SplashScreen> splash(makeSplash(test));
        test.navigator.shown.append(splash.get());
        splash->show();
        QCOMPARE(splash->findChild<QLabel *>(QStringLiteral("splashStatus"))->text(), SplashScreenState::checkingText);
        QVERIFY(visible(splash.get(), "spinner"));
        QVERIFY(testing::waitUntil([&] { return !test.navigator.replaced.isEmpty(); }));
        QCOMPARE(test.navigator.replaced, QList<Page>{Page::AuthGate});
        QCOMPARE(fake.arguments(1), QStringList{QStringLiteral("info")});
        // The clean-up of containers left by a killed copy follows the hand-over.
        QVERIFY(testing::waitUntil([&] { return test.runner.hasStoppedLeftContainers(); }));
    }

    void warnings_data()
    {
        // clang-format off
        QTest::addColumn<bool>("clientPresent");
        QTest::addColumn<QString>("message");
        QTest::newRow("engine not running") << true << SplashScreenState::notRunningText;
        QTest::newRow("engine missing") << false << SplashScreenState::missingText;
        // clang-format on
    }
    void warnings()
    {
        QFETCH(bool, clientPresent);
        QFETCH(QString, message);
        FakeDocker fake;
        fake.setScript(QStringLiteral("err Cannot connect to the Docker daemon\\n\nexit 1\n"));
        TestServices test([&] { return clientPresent ? fake.searchPath() : QStringLiteral("/nonexistent"); });
        std::unique_ptr<SplashScreen> splash(makeSplash(test));
        splash->show();
        QVERIFY(testing::waitUntil([&] { return splash->state()->_needsSetup; }));
        auto *status = splash->findChild<QLabel *>(QStringLiteral("splashStatus"));
        QCOMPARE(status->text(), message);
        QCOMPARE(status->palette().color(QPalette::WindowText), theme::amber());
        QVERIFY(!visible(splash.get(), "spinner"));
        QVERIFY(visible(splash.get(), "downloadOrbStackButton"));
        QVERIFY(visible(splash.get(), "retryButton"));
        QVERIFY(test.navigator.replaced.isEmpty());
    }

    // With another machine's engine chosen, the page names it; when it does not answer,
    // the client's reason is shown and "เครื่องนี้" is offered, which chooses (and keeps)
    // this computer's engine and checks it.
    void aChosenRemoteEngineThatDoesNotAnswerOffersThisComputer()
    {
        FakeDocker fake;
        TestServices test([&] { return fake.searchPath(); });
        QCoro::waitFor(test.preferences->setText(EngineChoice::contextKey, QStringLiteral("nas")));
        fake.setScript(1, QStringLiteral("err error during connect: Get \"http://docker.example.com/v1.24/info\": "
                                         "command [ssh -l me -p 22 -- nas.local docker system dial-stdio] has "
                                         "exited with exit status 255, please make sure the URL is valid, and "
                                         "Docker 18.09 or later is installed on the remote host: stderr=ssh: "
                                         "connect to host nas.local port 22: Connection refused\\n\nexit 1\n"));
        std::unique_ptr<SplashScreen> splash(makeSplash(test));
        test.navigator.shown.append(splash.get());
        auto *status = splash->findChild<QLabel *>(QStringLiteral("splashStatus"));
        QCOMPARE(status->text(), SplashScreenState::checkingRemoteText(QStringLiteral("nas")));
        splash->show();
        QVERIFY(testing::waitUntil([&] { return splash->state()->_needsSetup; }));
        QCOMPARE(fake.engineOf(1).value(0), QStringLiteral("nas"));
        QVERIFY(status->text().startsWith(SplashScreenState::remoteNotAnsweringText(QStringLiteral("nas"), false)));
        QVERIFY(status->text().contains(u'\n'));
        QVERIFY(!visible(splash.get(), "downloadOrbStackButton"));
        auto *thisComputer = splash->findChild<QPushButton *>(QStringLiteral("useThisComputerButton"));
        QVERIFY(thisComputer && thisComputer->isVisible());
        QCOMPARE(thisComputer->accessibleName(), QStringLiteral("เครื่องนี้"));
        thisComputer->setFocus();
        QTest::keyClick(thisComputer, Qt::Key_Space);
        QVERIFY(testing::waitUntil([&] { return !test.navigator.replaced.isEmpty(); }));
        QCOMPARE(fake.engineOf(2).value(0), QString());
        QCOMPARE(test.preferences->textValue(EngineChoice::contextKey).value_or(QStringLiteral("?")), QString());
        QVERIFY(!test.spine.engine.isRemote());
        QVERIFY(testing::waitUntil([&] { return test.runner.hasStoppedLeftContainers(); }));
    }

    // An engine that takes the question and never answers: a stand-in whose `info` never
    // returns, and the real client on a socket that accepts and never answers. Each is
    // told as an engine that does not answer, with the look and the buttons of the
    // not-running warning, and its client is ended.
    void anEngineThatNeverAnswersIsToldSo_data()
    {
        QTest::addColumn<bool>("realClient");
        QTest::newRow("stand-in whose info never returns") << false;
        QTest::newRow("real client, a socket that never answers") << true;
    }
    void anEngineThatNeverAnswersIsToldSo()
    {
        QFETCH(bool, realClient);
        FakeDocker fake;
        fake.setScript(QStringLiteral("wait-file never\n"));
        QString searchPath = fake.searchPath();

        QTemporaryDir socketFolder;
        QLocalServer silent;
        QList<QLocalSocket *> accepted;
        connect(&silent, &QLocalServer::newConnection, &silent, [&] {
            while (QLocalSocket *socket = silent.nextPendingConnection())
                accepted.append(socket); // kept open, never read or written
        });
        std::optional<ScopedVariable> host;
        if (realClient) {
            searchPath = realClientFolder();
            if (searchPath.isEmpty())
                QSKIP("no Docker client on this machine");
            const QString socket = socketFolder.filePath(QStringLiteral("engine.sock"));
            QVERIFY2(silent.listen(socket), qPrintable(silent.errorString()));
            host.emplace("DOCKER_HOST", QByteArray("unix://") + QFile::encodeName(socket));
        }
        TestServices test([&] { return searchPath; });
        std::unique_ptr<SplashScreen> splash(makeSplash(test));
        splash->state()->probeLimit = 1500ms;
        test.navigator.shown.append(splash.get());
        splash->show();

        QVERIFY(testing::waitUntil([&] { return splash->state()->_needsSetup; }, 30000));
        auto *status = splash->findChild<QLabel *>(QStringLiteral("splashStatus"));
        QCOMPARE(status->text(), SplashScreenState::notAnsweringText);
        QCOMPARE(status->palette().color(QPalette::WindowText), theme::amber());
        QVERIFY(!visible(splash.get(), "spinner"));
        QVERIFY(visible(splash.get(), "downloadOrbStackButton"));
        QVERIFY(visible(splash.get(), "retryButton"));
        QVERIFY(test.navigator.replaced.isEmpty());
        QCOMPARE(test.runner.runningCount(), 0);
        if (realClient)
            QVERIFY(!accepted.isEmpty()); // the client did reach the socket
        else
            QCOMPARE(fake.arguments(1), QStringList{QStringLiteral("info")});
    }

    void retryKeepsTheWarningUntilItsOutcome()
    {
        FakeDocker fake;
        fake.setScript(1, QStringLiteral("exit 1\n"));
        fake.setScript(2, QStringLiteral("wait-file go\nexit 0\n"));
        TestServices test([&] { return fake.searchPath(); });
        std::unique_ptr<SplashScreen> splash(makeSplash(test));
        test.navigator.shown.append(splash.get());
        splash->show();
        QVERIFY(testing::waitUntil([&] { return splash->state()->_needsSetup; }));

        splash->findChild<QPushButton *>(QStringLiteral("retryButton"))->click();
        QVERIFY(testing::waitUntil([&] { return fake.callCount() == 2; }));
        QCOMPARE(splash->state()->_statusMessage, SplashScreenState::notRunningText);
        QVERIFY(visible(splash.get(), "retryButton"));
        fake.release(QStringLiteral("go"));
        QVERIFY(testing::waitUntil([&] { return !test.navigator.replaced.isEmpty(); }));
        QVERIFY(testing::waitUntil([&] { return test.runner.hasStoppedLeftContainers(); }));
    }

    void aLateOutcomeAfterTheHandOverChangesNothing()
    {
        FakeDocker fake;
        fake.setScript(1, QStringLiteral("exit 1\n"));
        fake.setScript(2, QStringLiteral("exit 0\n"));
        fake.setScript(3, QStringLiteral("wait-file late\nexit 1\n"));
        TestServices test([&] { return fake.searchPath(); });
        QWidget *gate = nullptr;
        CorvaloApp app(test.services, [&](Page, Services &) { return gate = new QLabel(QStringLiteral("gate")); });
        test.services.navigator = &app;
        app.setPage(makeSplash(test));
        app.show();
        auto *splash = qobject_cast<SplashScreen *>(app.page());
        QVERIFY(testing::waitUntil([&] { return splash->state()->_needsSetup; }));

        // Two quick retries: the first succeeds, the second answers later.
        auto *retry = splash->findChild<QPushButton *>(QStringLiteral("retryButton"));
        retry->click();
        retry->click();
        QVERIFY(testing::waitUntil([&] { return gate != nullptr; }));
        QCOMPARE(app.page(), gate);
        fake.release(QStringLiteral("late"));
        // The late probe has ended (the engine that answered is also asked for the
        // containers a killed copy left, a call of its own).
        QVERIFY(testing::waitUntil([&] { return test.runner.runningCount() == 0 && fake.callCount() >= 3; }));
        QTest::qWait(100); // a watch window: the late answer replaces nothing
        QCOMPARE(app.page(), gate);
    }

    void theFirstFrameIsAnnouncedOnceItIsDrawn()
    {
        FakeDocker fake;
        TestServices test([&] { return fake.searchPath(); });
        CorvaloApp app(test.services, [](Page, Services &) { return new QLabel(QStringLiteral("page")); });
        QSignalSpy drawn(&app, &CorvaloApp::firstFrameDrawn);
        app.setPage(new QLabel(QStringLiteral("first")));
        QCOMPARE(drawn.count(), 0);
        app.show();
        QVERIFY(drawn.wait());
        app.repaint();
        app.setPage(new QLabel(QStringLiteral("second")));
        QTest::qWait(50); // a watch window: later frames say nothing
        QCOMPARE(drawn.count(), 1);
    }

    void downloadButtonOpensThePageWhenItCan()
    {
        FakeDocker fake;
        fake.setScript(QStringLiteral("exit 1\n"));
        TestServices test([&] { return fake.searchPath(); });
        std::unique_ptr<SplashScreen> splash(makeSplash(test));
        splash->show();
        QVERIFY(testing::waitUntil([&] { return splash->state()->_needsSetup; }));
        auto *download = splash->findChild<QPushButton *>(QStringLiteral("downloadOrbStackButton"));
        QCOMPARE(download->text().replace(QStringLiteral("&&"), QStringLiteral("&")),
                 QStringLiteral("ดาวน์โหลด OrbStack (ฟรี & เบาที่สุดสำหรับ Mac)"));

        download->click();
        QCOMPARE(test.urls.opened, QList<QUrl>{QUrl(test.services.settings.orbStackDownloadUrl)});
        test.urls.openable = false;
        download->click();
        QCOMPARE(test.urls.opened.size(), 1);
        QCOMPARE(splash->state()->_statusMessage, SplashScreenState::notRunningText);
    }
};

QTEST_MAIN(SplashScreenTest)
#include "splash_screen_test.moc"
