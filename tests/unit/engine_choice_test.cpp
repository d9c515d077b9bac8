// The engine of another machine: every `docker` call goes to its context (the user's
// DOCKER_HOST left out), every mount of a run is the mapped folder, and a job whose
// files lie under no mapping is refused before anything starts; this computer's engine
// changes nothing.

#include "core/commands/docker.h"
#include "core/engine/engine_choice.h"
#include "core/screens/converter_screen_state.h"
#include "support/fake_docker.h"
#include "support/test_services.h"

#include <QTest>

using namespace corvalo;
using namespace corvalo::testing;

namespace {
const QList<PathMapping> nas{{QStringLiteral("/mnt/nas"), QStringLiteral("/volume1")},
                             {QStringLiteral("/mnt/nas/เก็บ"), QStringLiteral("/srv/archive")}};

std::optional<QString> throughNas(const QString &folder)
{
    return mappings::translate(nas, folder);
}
} // namespace

class EngineChoiceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void mountsAreRemappedBeforeTheImageOnly_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("expected"); // empty: refused
        QTest::addColumn<QString>("unmapped");
        const QString image = QStringLiteral("kessaro/my-ffmpeg");
        // clang-format off
        QTest::newRow("-v, and a tool's own -v after the image")
            << (commands::runIn(QStringLiteral("/mnt/nas/v"), QStringLiteral("/data"), image)
                + QStringList{QStringLiteral("-v"), QStringLiteral("/mnt/nas/x:/y")})
            << (commands::runIn(QStringLiteral("/volume1/v"), QStringLiteral("/data"), image)
                + QStringList{QStringLiteral("-v"), QStringLiteral("/mnt/nas/x:/y")})
            << QString();
        QTest::newRow("--mount of a folder with a colon, a comma and a quote")
            << commands::runIn(QStringLiteral("/mnt/nas/เก็บ/a:b,\"c\""), QStringLiteral("/data"), image)
            << commands::runIn(QStringLiteral("/srv/archive/a:b,\"c\""), QStringLiteral("/data"), image)
            << QString();
        QTest::newRow("options with values before the mount stay")
            << QStringList{QStringLiteral("run"), QStringLiteral("--name"), QStringLiteral("-v"), QStringLiteral("--rm"),
                           QStringLiteral("-v"), QStringLiteral("/mnt/nas:/data"), image}
            << QStringList{QStringLiteral("run"), QStringLiteral("--name"), QStringLiteral("-v"), QStringLiteral("--rm"),
                           QStringLiteral("-v"), QStringLiteral("/volume1:/data"), image}
            << QString();
        QTest::newRow("a second mount under no mapping")
            << (QStringList{QStringLiteral("run"), QStringLiteral("-v"), QStringLiteral("/mnt/nas/a:/data"),
                            QStringLiteral("-v"), QStringLiteral("/home/u/.cache/x:/private"), image})
            << QStringList() << "/home/u/.cache/x";
        // clang-format on
    }
    void mountsAreRemappedBeforeTheImageOnly()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expected);
        QFETCH(QString, unmapped);
        QString named;
        const std::optional<QStringList> remapped = commands::remapMounts(arguments, throughNas, &named);
        QCOMPARE(remapped.value_or(QStringList()), expected);
        QCOMPARE(named, unmapped);
    }

    // The runner's calls with another machine chosen, and after "เครื่องนี้" again.
    void everyCallGoesToTheChosenContextWithItsMappedFolders()
    {
        qputenv("DOCKER_HOST", "unix:///run/user-engine.sock");
        FakeDocker fake;
        TestServices env([&] { return fake.searchPath() + QStringLiteral(":/usr/bin:/bin"); });
        env.spine.engine.choose(QStringLiteral("nas"), nas);
        const QStringList run = commands::runIn(QStringLiteral("/mnt/nas/videos"), QStringLiteral("/data"),
                                                QStringLiteral("kessaro/my-ffmpeg"))
                                + QStringList{QStringLiteral("ffprobe"), QStringLiteral("a.mkv")};
        QCOMPARE(QCoro::waitFor(env.runner.runToCompletion(run)).exitCode, 0);
        const QStringList mapped = commands::runIn(QStringLiteral("/volume1/videos"), QStringLiteral("/data"),
                                                   QStringLiteral("kessaro/my-ffmpeg"))
                                   + QStringList{QStringLiteral("ffprobe"), QStringLiteral("a.mkv")};
        QCOMPARE(fake.arguments(1), mapped);
        QCOMPARE(fake.engineOf(1), (QStringList{QStringLiteral("nas"), QString()}));
        // Not a run: no mount, the same context.
        QCOMPARE(QCoro::waitFor(env.runner.runToCompletion({QStringLiteral("info")})).exitCode, 0);
        QCOMPARE(fake.engineOf(2), (QStringList{QStringLiteral("nas"), QString()}));
        // A folder under no mapping: the run fails with the notice and no client starts.
        const QStringList elsewhere = commands::runIn(QStringLiteral("/home/u/Videos"), QStringLiteral("/data"),
                                                      QStringLiteral("kessaro/my-ffmpeg"));
        QString failure;
        try {
            await(env.runner.runToCompletion(elsewhere));
        } catch (const Failure &thrown) {
            failure = thrown.description();
        }
        QCOMPARE(failure, EngineChoice::unmappedNotice(QStringLiteral("/home/u/Videos"), QStringLiteral("nas")));
        QCOMPARE(fake.callCount(), 2);

        // This computer's engine: the arguments as given, the user's own DOCKER_HOST.
        env.spine.engine.choose(QString(), nas);
        QVERIFY(env.spine.engine.mappings().isEmpty());
        QCOMPARE(QCoro::waitFor(env.runner.runToCompletion(elsewhere)).exitCode, 0);
        QCOMPARE(fake.arguments(3), elsewhere);
        QCOMPARE(fake.engineOf(3), (QStringList{QString(), QStringLiteral("unix:///run/user-engine.sock")}));
        qunsetenv("DOCKER_HOST");
    }

    // The choice is kept per account (cleared with the preferences at sign-out), each
    // context with its own table; the contexts offered leave out the client's own.
    void theChoiceIsKeptAndTheOtherContextsListed()
    {
        FakeDocker fake;
        TestServices env([&] { return fake.searchPath() + QStringLiteral(":/usr/bin:/bin"); });
        EngineChoice &engine = env.spine.engine;
        engine.choose(QStringLiteral("nas"), nas);
        QCoro::waitFor(engine.keep(env.preferences.get()));
        engine.choose(QStringLiteral("server"), {{QStringLiteral("/srv"), QStringLiteral("/data")}});
        QCoro::waitFor(engine.keep(env.preferences.get()));
        engine.choose(QStringLiteral("nas"), {});
        engine.load(*env.preferences);
        QCOMPARE(engine.context(), QStringLiteral("server"));
        QCOMPARE(engine.mappings(), (QList<PathMapping>{{QStringLiteral("/srv"), QStringLiteral("/data")}}));
        QCOMPARE(env.runner.context(), QStringLiteral("server"));
        QCoro::waitFor(env.preferences->setText(EngineChoice::contextKey, QStringLiteral("nas")));
        engine.load(*env.preferences);
        QCOMPARE(engine.mappings(), nas);
        QCoro::waitFor(env.preferences->clear());
        engine.load(*env.preferences);
        QVERIFY(!engine.isRemote());
        QCOMPARE(env.runner.context(), QString());

        fake.setScript(QStringLiteral("out default\\ttrue\\nnas\\tfalse\\nssh-box\\tfalse\\n\nexit 0\n"));
        QCOMPARE(QCoro::waitFor(engine.otherContexts()),
                 (QStringList{QStringLiteral("nas"), QStringLiteral("ssh-box")}));
        QCOMPARE(fake.arguments(1), EngineChoice::listArguments());
        // Chosen by the program, the chosen one is current and still listed.
        QCOMPARE(EngineChoice::otherContextsIn(QStringLiteral("default\tfalse\nnas\ttrue\n"), QStringLiteral("nas")),
                 (QStringList{QStringLiteral("default"), QStringLiteral("nas")}));
        fake.setScript(QStringLiteral("err unknown command\\n\nexit 125\n"));
        QVERIFY(QCoro::waitFor(engine.otherContexts()).isEmpty());
    }

    // A job whose file lies under no mapping is refused by its screen before it begins,
    // with the notice that names the folder; one under a mapping runs on the mapped one.
    void aJobOutsideEveryMappingIsRefusedBeforeItBegins()
    {
        FakeDocker fake;
        TestServices env([&] { return fake.searchPath() + QStringLiteral(":/usr/bin:/bin"); });
        env.spine.engine.choose(QStringLiteral("nas"), nas);
        ConverterScreenState state(env.services);
        state._selectedFilePath = QStringLiteral("/home/u/Videos/a.mkv");
        QCoro::waitFor(state._startConversion());
        QCOMPARE(env.notices.texts(),
                 QStringList{EngineChoice::unmappedNotice(QStringLiteral("/home/u/Videos"), QStringLiteral("nas"))});
        QCOMPARE(fake.callCount(), 0);
        QVERIFY(env.jobs.ended().isEmpty());
        QVERIFY(env.notices.texts().first().contains(EngineChoice::panelName));

        state._selectedFilePath = QStringLiteral("/mnt/nas/เก็บ/ชุด 1/a.mkv");
        QCoro::waitFor(state._startConversion());
        QCOMPARE(fake.callCount(), 1);
        QVERIFY(fake.arguments(1).contains(QStringLiteral("/srv/archive/ชุด 1:/data")));
        QCOMPARE(env.spine.engine.refusal(
                     {{QStringLiteral("/mnt/nas/a.mkv")},
                      {Claims::download(QStringLiteral("/home/u/dl"), QStringLiteral("https://a"))}}),
                 EngineChoice::unmappedNotice(QStringLiteral("/home/u/dl"), QStringLiteral("nas")));
    }
};

QTEST_GUILESS_MAIN(EngineChoiceTest)
#include "engine_choice_test.moc"
