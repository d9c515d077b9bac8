// Whose files the tools make: telling from `docker info` whether an engine's containers
// run as the host's root, and the runner running each container as the host's account
// there (against the stand-in docker).

#include "support/fake_docker.h"
#include "support/files.h"
#include "support/test_services.h"
#include "core/jobs/container_runner.h"
#include "core/jobs/session_jobs.h"
#include "core/jobs/container_user.h"
#include "core/jobs/job.h"

#include <QTest>

using namespace corvalo;
using corvalo::testing::FakeDocker;
using corvalo::testing::waitUntil;

namespace {

QString recorded(const char *name)
{
    return QString::fromUtf8(
        testing::readFile(QStringLiteral(CORVALO_SOURCE_DIR "/tests/data/") + QLatin1String(name)));
}

// The Docker Engine's report with its security options as a rootless daemon lists them.
QString rootlessDockerEngine()
{
    return recorded("docker_info_docker_engine.txt")
        .replace(QStringLiteral("   Profile: default\n"),
                 QStringLiteral("   Profile: default\n  rootless\n  cgroupns\n"));
}

// A stand-in script line that prints `text` as it stands.
QString printing(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'\n', QStringLiteral("\\n"));
    return QStringLiteral("out ") + escaped + u'\n';
}

const QStringList run{QStringLiteral("run"), QStringLiteral("--rm"), QStringLiteral("kessaro/my-ffmpeg"),
                      QStringLiteral("ffmpeg")};
// The account 1000:1001 with its supplementary groups 27 and 44: each is added, so a
// folder the user may write only through a group stays writable in the container.
const HostUser account{1000, 1001, {27, 44}};
const QStringList asUser{QStringLiteral("--user"), QStringLiteral("1000:1001"),   QStringLiteral("--group-add"),
                         QStringLiteral("27"),     QStringLiteral("--group-add"), QStringLiteral("44"),
                         QStringLiteral("-e"),     QStringLiteral("HOME=/tmp")};

QStringList withUser(QStringList arguments)
{
    for (int i = 0; i < asUser.size(); ++i)
        arguments.insert(1 + i, asUser.at(i));
    return arguments;
}

} // namespace

class ContainerUserTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void enginesAreToldApart_data()
    {
        QTest::addColumn<QString>("info");
        QTest::addColumn<std::optional<bool>>("hostRoot");
        QTest::newRow("Docker Engine, rootful") << recorded("docker_info_docker_engine.txt") << std::optional(true);
        QTest::newRow("podman, rootful") << recorded("docker_info_podman_rootful.txt") << std::optional(true);
        QTest::newRow("podman, rootless")
            << recorded("docker_info_podman_rootful.txt")
                   .replace(QStringLiteral("rootless: false"), QStringLiteral("rootless: true"))
            << std::optional(false);
        QTest::newRow("Docker Engine, rootless") << rootlessDockerEngine() << std::optional(false);
        QTest::newRow("Docker Desktop's virtual machine")
            << recorded("docker_info_docker_engine.txt")
                   .replace(QStringLiteral("Debian GNU/Linux 12 (bookworm)"), QStringLiteral("Docker Desktop"))
            << std::optional(false);
        QTest::newRow("Windows line ends")
            << recorded("docker_info_docker_engine.txt").replace(u'\n', QStringLiteral("\r\n")) << std::optional(true);
        QTest::newRow("a report of neither kind") << QStringLiteral("Client:\n Version: 1\n") << std::optional<bool>();
        QTest::newRow("nothing") << QString() << std::optional<bool>();
    }
    void enginesAreToldApart()
    {
        QFETCH(QString, info);
        QFETCH(std::optional<bool>, hostRoot);
        QCOMPARE(containersRunAsHostRoot(info), hostRoot);
    }

    // The runner asks once, adds the account to every run on a rootful engine and to
    // nothing else, and adds nothing where the containers' root is the user already.
    void runsAsTheHostAccountWhereTheEngineNeedsIt_data()
    {
        QTest::addColumn<QString>("info");
        QTest::addColumn<bool>("added");
        QTest::newRow("rootful") << recorded("docker_info_docker_engine.txt") << true;
        QTest::newRow("rootless") << rootlessDockerEngine() << false;
    }
    void runsAsTheHostAccountWhereTheEngineNeedsIt()
    {
        QFETCH(QString, info);
        QFETCH(bool, added);
        FakeDocker fake;
        fake.setScript(1, printing(info));
        ContainerRunner runner([&] { return fake.searchPath(); });
        SessionJobs jobs(runner);
        ContainerUser user(runner);
        user.setHostUser(account);

        const QStringList kill{QStringLiteral("kill"), QStringLiteral("corvalo-x")};
        testing::await(runner.runToCompletion(run));
        testing::await(runner.runToCompletion(kill));
        Job *job = jobs.begin(QStringLiteral("job"));
        testing::await(runner.runToCompletion(run, job));
        jobs.end(job);

        QCOMPARE(fake.callCount(), 4);
        QCOMPARE(fake.rawArguments(1), QStringList{QStringLiteral("info")});
        QCOMPARE(fake.rawArguments(2), added ? withUser(run) : run);
        QCOMPARE(fake.rawArguments(3), kill);
        // A job's run: the name first, then the account.
        const QStringList named = fake.rawArguments(4);
        QCOMPARE(named.mid(0, 2), (QStringList{QStringLiteral("run"), QStringLiteral("--name")}));
        QCOMPARE(named.mid(3, added ? asUser.size() : 0), added ? asUser : QStringList());
        QCOMPARE(fake.arguments(4), run);
    }

    // An engine that did not answer, or a report that names neither kind, is never
    // remembered as "no": the next run asks again, until a report says.
    void anEngineThatDidNotSayIsAskedAgain_data()
    {
        QTest::addColumn<QString>("first");
        QTest::newRow("no answer") << QStringLiteral("err Cannot connect to the Docker daemon\nexit 1\n");
        QTest::newRow("a report of neither kind") << printing(QStringLiteral("Client:\n Version: 1\n"));
    }
    void anEngineThatDidNotSayIsAskedAgain()
    {
        QFETCH(QString, first);
        FakeDocker fake;
        fake.setScript(1, first);
        fake.setScript(3, printing(recorded("docker_info_podman_rootful.txt")));
        ContainerRunner runner([&] { return fake.searchPath(); });
        ContainerUser user(runner);
        user.setHostUser(account);

        testing::await(runner.runToCompletion(run));
        testing::await(runner.runToCompletion(run));
        testing::await(runner.runToCompletion(run));
        QCOMPARE(fake.callCount(), 5);
        QCOMPARE(fake.rawArguments(2), run);
        QCOMPARE(fake.rawArguments(3), QStringList{QStringLiteral("info")});
        QCOMPARE(fake.rawArguments(4), withUser(run));
        QCOMPARE(fake.rawArguments(5), withUser(run));
    }

    // A hung engine: the question is bounded, and a stop of the job ends it at once (its
    // client killed within the clean-up bound when it ignores the signal).
    void aHungQuestionEndsWithTheJobsStop()
    {
        FakeDocker fake;
        fake.setScript(1, QStringLiteral("mark asked\nignore-term\nsleep 60\n"));
        ContainerRunner runner([&] { return fake.searchPath(); });
        SessionJobs jobs(runner);
        ContainerUser user(runner);
        user.setHostUser(account);
        Job *job = jobs.begin(QStringLiteral("job"));
        bool stopped = false;
        bool done = false;
        auto running = [&]() -> QCoro::Task<> {
            try {
                co_await runner.runToCompletion(run, job);
            } catch (const JobStopped &) {
                stopped = true;
            }
            done = true;
        };
        auto task = running();
        QVERIFY(waitUntil([&] { return fake.marked(QStringLiteral("asked")); }));
        job->stop();
        QVERIFY(waitUntil([&] { return done; }, ContainerRunner::cleanUpMilliseconds + 2000));
        QVERIFY(stopped);
        QCOMPARE(fake.callCount(), 1); // the tool never started
        QCOMPARE(runner.runningCount(), 0);
    }

    void nothingIsAskedWithoutAnAccountToMatchOrWhenTheStartUpCheckTold()
    {
        FakeDocker fake;
        ContainerRunner asRoot([&] { return fake.searchPath(); });
        ContainerUser rootUser(asRoot);
        rootUser.setHostUser(std::nullopt);
        testing::await(asRoot.runToCompletion(run));
        QCOMPARE(fake.callCount(), 1);
        QCOMPARE(fake.rawArguments(1), run);

        ContainerRunner told([&] { return fake.searchPath(); });
        ContainerUser toldUser(told);
        toldUser.setHostUser(account);
        toldUser.learnEngine(recorded("docker_info_docker_engine.txt"));
        testing::await(told.runToCompletion(run));
        QCOMPARE(fake.callCount(), 2);
        QCOMPARE(fake.rawArguments(2), withUser(run));
    }
};

QTEST_GUILESS_MAIN(ContainerUserTest)
#include "container_user_test.moc"
