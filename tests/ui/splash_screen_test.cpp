// The start-up probe: its three outcomes, retries, the download button, and outcomes
// that arrive after the screen was replaced; and the window's word that its first frame
// is drawn, which the start waits for with what can come later.

#include "ui/shell/corvalo_app.h"
#include "ui/theme.h"
#include "ui/screens/splash_screen.h"
#include "support/fake_docker.h"
#include "support/test_services.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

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
        QVERIFY(testing::waitUntil([&] { return test.runner.runningCount() == 0 && fake.callCount() == 3; }));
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
