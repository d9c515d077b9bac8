// The start-up check against the real engine of the test's lane (podman, or the Docker
// Engine with its own client): ready while it answers; "not running" once it is stopped
// for real (scripts/local-engine stop: the Docker Engine's daemon ends); "missing" when
// no client is anywhere on the program's search path, the system's own folders included.
#include "core/commands/docker.h"
#include "core/screens/splash_screen_state.h"
#include "support/real_engine.h"
#include "support/test_services.h"

#include <QProcess>
#include <QTest>

#include <unistd.h>

using namespace corvalo;
using namespace corvalo::testing;
using namespace std::chrono_literals;

namespace {

// Runs the start-up check with the program's own search path; the status it ends with,
// or the checking text when the engine answered.
QString check(TestServices &env)
{
    SplashScreenState splash(env.services);
    splash.probeDelay = 0ms;
    bool ready = false;
    QObject::connect(&splash, &SplashScreenState::engineReady, &splash, [&] { ready = true; });
    QCoro::waitFor(splash._checkSystemRequirements());
    return ready ? QStringLiteral("ready") : splash._statusMessage;
}

} // namespace

class EngineCheckE2eTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet("CORVALO_DOCKER_MASKED"))
            return; // the child run of clientMissingEverywhere
        if (::getuid() != 0)
            QSKIP("stopping the local engine and hiding its client take root");
        CORVALO_REQUIRE_ENGINE(QStringList{});
    }

    void readyWhileTheEngineAnswers()
    {
        if (qEnvironmentVariableIsSet("CORVALO_DOCKER_MASKED"))
            QSKIP("the child run checks the missing client only");
        TestServices env;
        QCOMPARE(check(env), QStringLiteral("ready"));
    }

    void notRunningOnceTheEngineIsStopped()
    {
        if (qEnvironmentVariableIsSet("CORVALO_DOCKER_MASKED"))
            QSKIP("the child run checks the missing client only");
        QCOMPARE(localEngine(QStringLiteral("stop")), 0);
        TestServices env;
        const QString status = check(env);
        QCOMPARE(localEngine(QStringLiteral("start")), 0);
        QCOMPARE(status, SplashScreenState::notRunningText);
        QCOMPARE(check(env), QStringLiteral("ready"));
    }

    // In a mount namespace of its own, the clients installed on this machine are hidden
    // under /dev/null (no longer a program), and the test runs once more there.
    void clientMissingEverywhere()
    {
        if (qEnvironmentVariableIsSet("CORVALO_DOCKER_MASKED")) {
            qputenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin");
            TestServices env;
            QCOMPARE(ContainerRunner::resolveDocker(toolSearchPath()), QString());
            QCOMPARE(check(env), SplashScreenState::missingText);
            return;
        }
        const QString hide = QStringLiteral(
                                 "for f in /usr/bin/docker /usr/local/bin/docker \"$(bash %1 env)/docker\"; do "
                                 "  [ -e \"$f\" ] && mount --bind /dev/null \"$f\"; "
                                 "done; exec \"$0\" clientMissingEverywhere")
                                 .arg(localEngineScript());
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CORVALO_DOCKER_MASKED"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(QStringLiteral("unshare"),
                    {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                     QStringLiteral("sh"), QStringLiteral("-c"), hide, QCoreApplication::applicationFilePath()});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(EngineCheckE2eTest)
#include "engine_check_e2e_test.moc"
