// The engine of another machine: every `docker` call goes to its context (the user's
// DOCKER_HOST left out), every mount of a run is the mapped folder, and a job whose
// files lie under no mapping is refused before anything starts; this computer's engine
// changes nothing.

#include "core/commands/docker.h"
#include "core/engine/engine_choice.h"
#include "core/files/private_folder.h"
#include "core/jobs/job.h"
#include "core/screens/converter_screen_state.h"
#include "support/fake_docker.h"
#include "support/test_services.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace corvalo;
using namespace corvalo::testing;

namespace {
const QList<PathMapping> nas{{QStringLiteral("/mnt/nas"), QStringLiteral("/volume1")},
                             {QStringLiteral("/mnt/nas/เก็บ"), QStringLiteral("/srv/archive")}};

// What `docker info` says of a rootless podman, and of a Docker Engine whose containers
// run as its machine's root.
const QString rootlessPodman = QStringLiteral("out host:\\n  security:\\n    rootless: true\\n\nexit 0\n");
const QString rootfulDocker = QStringLiteral(
    "out Server:\\n Server Version: 20.10.24\\n Security Options:\\n  seccomp\\n\nexit 0\n");

std::optional<QString> throughNas(const QString &folder)
{
    return mappings::translate(nas, folder);
}

// `arguments` with every mount before the image as "--mount", as they reach another
// machine's engine.
QStringList asMounts(const QStringList &arguments)
{
    return *commands::remapMounts(arguments, [](const QString &folder) { return std::optional<QString>(folder); });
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
            << (asMounts(commands::runIn(QStringLiteral("/volume1/v"), QStringLiteral("/data"), image))
                + QStringList{QStringLiteral("-v"), QStringLiteral("/mnt/nas/x:/y")})
            << QString();
        QTest::newRow("--mount of a folder with a colon, a comma and a quote")
            << commands::runIn(QStringLiteral("/mnt/nas/เก็บ/a:b,\"c\""), QStringLiteral("/data"), image)
            << asMounts(commands::runIn(QStringLiteral("/srv/archive/a:b,\"c\""), QStringLiteral("/data"), image))
            << QString();
        QTest::newRow("options with values before the mount stay")
            << QStringList{QStringLiteral("run"), QStringLiteral("--name"), QStringLiteral("-v"), QStringLiteral("--rm"),
                           QStringLiteral("-v"), QStringLiteral("/mnt/nas:/data"), image}
            << QStringList{QStringLiteral("run"), QStringLiteral("--name"), QStringLiteral("-v"), QStringLiteral("--rm"),
                           QStringLiteral("--mount"), QStringLiteral("type=bind,source=/volume1,target=/data"), image}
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
        // The engine's kind, asked before its first run: a rootless one, whose
        // containers make files as the engine's own account there.
        fake.setScript(1, rootlessPodman);
        const QStringList run = commands::runIn(QStringLiteral("/mnt/nas/videos"), QStringLiteral("/data"),
                                                QStringLiteral("kessaro/my-ffmpeg"))
                                + QStringList{QStringLiteral("ffprobe"), QStringLiteral("a.mkv")};
        QCOMPARE(QCoro::waitFor(env.runner.runToCompletion(run)).exitCode, 0);
        const QStringList mapped = asMounts(commands::runIn(QStringLiteral("/volume1/videos"), QStringLiteral("/data"),
                                                            QStringLiteral("kessaro/my-ffmpeg")))
                                   + QStringList{QStringLiteral("ffprobe"), QStringLiteral("a.mkv")};
        QCOMPARE(fake.arguments(2), mapped);
        QCOMPARE(fake.engineOf(2), (QStringList{QStringLiteral("nas"), QString()}));
        // Not a run: no mount, the same context.
        QCOMPARE(QCoro::waitFor(env.runner.runToCompletion({QStringLiteral("info")})).exitCode, 0);
        QCOMPARE(fake.engineOf(3), (QStringList{QStringLiteral("nas"), QString()}));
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
        QCOMPARE(fake.callCount(), 3);

        // This computer's engine: the arguments as given, the user's own DOCKER_HOST.
        env.spine.engine.choose(QString(), nas);
        QVERIFY(env.spine.engine.mappings().isEmpty());
        QCOMPARE(QCoro::waitFor(env.runner.runToCompletion(elsewhere)).exitCode, 0);
        QCOMPARE(fake.arguments(4), elsewhere);
        QCOMPARE(fake.engineOf(4), (QStringList{QString(), QStringLiteral("unix:///run/user-engine.sock")}));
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

        fake.setScript(QStringLiteral("out default\\tunix:///var/run/docker.sock\\nnas\\tssh://me@nas.local\\n"
                                      "orbstack\\tunix:///Users/me/.orbstack/run/docker.sock\\n\nexit 0\n"));
        QCOMPARE(QCoro::waitFor(engine.contexts()),
                 (QStringList{QStringLiteral("default"), QStringLiteral("nas"), QStringLiteral("orbstack")}));
        QCOMPARE(fake.arguments(1), EngineChoice::listArguments());
        QCOMPARE(engine.endpointOf(QStringLiteral("nas")), QStringLiteral("ssh://me@nas.local"));
        // A context of an engine on this computer takes every call, its folders as they
        // are: no mapping, no refusal, this computer's account.
        engine.choose(QStringLiteral("orbstack"), nas, engine.endpointOf(QStringLiteral("orbstack")));
        QVERIFY(!engine.isRemote());
        QVERIFY(engine.mappings().isEmpty());
        QCOMPARE(env.runner.context(), QStringLiteral("orbstack"));
        QVERIFY(!env.runner.isRemote());
        QVERIFY(engine.refusal({{QStringLiteral("/home/u/a.mkv")}, {}}).isEmpty());
        QCoro::waitFor(engine.keep(env.preferences.get()));
        engine.choose(QString(), {});
        engine.load(*env.preferences);
        QCOMPARE(engine.context(), QStringLiteral("orbstack"));
        QVERIFY(!engine.isRemote());
        fake.setScript(QStringLiteral("err unknown command\\n\nexit 125\n"));
        QVERIFY(QCoro::waitFor(engine.contexts()).isEmpty());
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
        fake.setScript(1, rootlessPodman);
        QCoro::waitFor(state._startConversion());
        QCOMPARE(fake.callCount(), 2);
        QVERIFY(fake.arguments(2).contains(QStringLiteral("type=bind,source=/srv/archive/ชุด 1,target=/data")));
        QCOMPARE(env.spine.engine.refusal(
                     {{QStringLiteral("/mnt/nas/a.mkv")},
                      {Claims::download(QStringLiteral("/home/u/dl"), QStringLiteral("https://a"))}}),
                 EngineChoice::unmappedNotice(QStringLiteral("/home/u/dl"), QStringLiteral("nas")));
    }

    // On an engine whose containers run as its machine's root, a tool runs as the owner
    // of the mapped folder there, asked once per mapping with a container of the run's
    // own image; never as this computer's account, and not at all on a rootless engine.
    void aToolRunsAsTheOwnerOfTheMappedFolderThere()
    {
        FakeDocker fake;
        TestServices env([&] { return fake.searchPath() + QStringLiteral(":/usr/bin:/bin"); });
        env.spine.user.setHostUser(HostUser{4242, 4242, {27}});
        env.spine.engine.choose(QStringLiteral("nas"), nas);
        fake.setScript(1, rootfulDocker);
        fake.setScript(2, QStringLiteral("out 1026:100\\n\nexit 0\n"));
        const QString image = QStringLiteral("kessaro/my-ffmpeg");
        const QStringList run = commands::runIn(QStringLiteral("/mnt/nas/เก็บ/a"), QStringLiteral("/data"), image);
        QCOMPARE(QCoro::waitFor(env.runner.runToCompletion(run)).exitCode, 0);
        QCOMPARE(QCoro::waitFor(env.runner.runToCompletion(run)).exitCode, 0);
        QCOMPARE(fake.callCount(), 4);
        QCOMPARE(fake.rawArguments(1), commands::engineInfo());
        QCOMPARE(fake.rawArguments(2), commands::folderCheck(QStringLiteral("/srv/archive"), QString(), image));
        const QStringList asOwner =
            QStringList{QStringLiteral("run")} + commands::runAs(1026, 100)
            + asMounts(commands::runIn(QStringLiteral("/srv/archive/a"), QStringLiteral("/data"), image)).mid(1);
        QCOMPARE(fake.rawArguments(3), asOwner);
        QCOMPARE(fake.rawArguments(4), asOwner);
        QCOMPARE(env.spine.engine.ownerOf(nas.at(1)), (std::optional<HostUser>(HostUser{1026, 100, {}})));

        // Another engine, rootless: no owner asked, no account given.
        env.spine.engine.choose(QStringLiteral("rootless"), nas);
        fake.setScript(5, rootlessPodman);
        QCOMPARE(QCoro::waitFor(env.runner.runToCompletion(run)).exitCode, 0);
        QCOMPARE(fake.callCount(), 6);
        QVERIFY(!fake.rawArguments(6).contains(QStringLiteral("--user")));
    }

    // The check of a mapping writes a marker into the local folder, asks the engine's
    // machine for it at the mapped folder, and always removes it; each answer says what
    // the engine's machine saw.
    void aMappingsCheckSaysWhichSideSeesWhat_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("answerHolds");
        QTest::newRow("the marker is there") << "out 1026:100\\nfound\\n\nexit 0\n"
                                             << int(MappingCheck::Outcome::Works) << "1026:100";
        QTest::newRow("another folder") << "out 0:0\\nmissing\\n\nexit 0\n"
                                        << int(MappingCheck::Outcome::NotTheSame) << "ไม่ใช่โฟลเดอร์เดียวกัน";
        QTest::newRow("no such folder there (Docker)")
            << "err docker: Error response from daemon: invalid mount config for type \\\"bind\\\": bind source path "
               "does not exist: /srv/nothing.\\n\nexit 125\n"
            << int(MappingCheck::Outcome::NoRemoteFolder) << "ไม่มีโฟลเดอร์ \"/srv/nothing\"";
        QTest::newRow("no such folder there (podman)")
            << "err Error: statfs /srv/nothing: no such file or directory\\n\nexit 125\n"
            << int(MappingCheck::Outcome::NoRemoteFolder) << "/srv/nothing";
        QTest::newRow("the engine does not answer")
            << "err Cannot connect to the Docker daemon at unix:///var/run/docker.sock. Is the docker daemon "
               "running?\\n\nexit 1\n"
            << int(MappingCheck::Outcome::EngineFailed) << "Is the docker daemon running?";
    }
    void aMappingsCheckSaysWhichSideSeesWhat()
    {
        QFETCH(QString, script);
        QFETCH(int, outcome);
        QFETCH(QString, answerHolds);
        FakeDocker fake;
        TestServices env([&] { return fake.searchPath() + QStringLiteral(":/usr/bin:/bin"); });
        QTemporaryDir local;
        const PathMapping mapping{local.path(), QStringLiteral("/srv/nothing")};
        env.spine.engine.choose(QStringLiteral("nas"), {mapping});
        fake.setScript(script);
        const MappingCheck checked = QCoro::waitFor(env.spine.engine.check(mapping));
        QCOMPARE(int(checked.outcome), outcome);
        QVERIFY2(checked.answer.contains(answerHolds), qPrintable(checked.answer));
        QCOMPARE(fake.callCount(), 1);
        const QStringList asked = fake.rawArguments(1);
        const QString marker = asked.last();
        QVERIFY(marker.startsWith(QStringLiteral(".corvalo-check-")));
        QCOMPARE(asked, commands::folderCheck(mapping.remote, marker, tools::ffmpegImage));
        QCOMPARE(fake.engineOf(1).value(0), QStringLiteral("nas"));
        // The marker is gone, and nothing else was left in the user's folder.
        QVERIFY(QDir(local.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }

    // On another machine's engine, a private folder (a cookies copy, a proxy's password)
    // is never mounted: the container is made, the files are copied into it, and it is
    // started; nothing of them is on any command line, and a container made but not
    // filled is removed.
    void privateFilesAreCopiedIntoTheContainerThere()
    {
        FakeDocker fake;
        TestServices env([&] { return fake.searchPath() + QStringLiteral(":/usr/bin:/bin"); });
        env.spine.engine.choose(QStringLiteral("nas"), nas);
        fake.setScript(1, rootlessPodman);
        files::PrivateFolder secret;
        secret.write(QStringLiteral("cookies.txt"), "SECRET-COOKIE");
        const QString image = QStringLiteral("kessaro/my-ytdlp");
        QStringList run = commands::runIn(QStringLiteral("/mnt/nas/dl"), QStringLiteral("/downloads"), image);
        run.insert(run.indexOf(image), QStringLiteral("-v"));
        run.insert(run.indexOf(image), secret.path() + QStringLiteral(":/private"));
        run += {QStringLiteral("--cookies"), QStringLiteral("/private/cookies.txt"), QStringLiteral("https://a/1")};
        Job *job = env.jobs.begin(QStringLiteral("ดาวน์โหลด 1 รายการ"));
        QCOMPARE(QCoro::waitFor(env.runner.startStreaming(run, {}, {}, job)), 0);
        QCOMPARE(fake.callCount(), 4);
        const QStringList create = fake.rawArguments(2);
        QCOMPARE(create.value(0), QStringLiteral("create"));
        const QString name = create.value(create.indexOf(QStringLiteral("--name")) + 1);
        QVERIFY(name.startsWith(QStringLiteral("corvalo-")));
        const QStringList expected =
            asMounts(commands::runIn(QStringLiteral("/volume1/dl"), QStringLiteral("/downloads"), image)).mid(1)
            + QStringList{QStringLiteral("--cookies"), QStringLiteral("/private/cookies.txt"),
                          QStringLiteral("https://a/1")};
        QCOMPARE(create.mid(create.indexOf(QStringLiteral("--name")) + 2), expected);
        const QString staged = secret.path() + QStringLiteral("/for-container");
        QCOMPARE(fake.rawArguments(3), (QStringList{QStringLiteral("cp"), staged + QStringLiteral("/."),
                                                    name + QStringLiteral(":/private")}));
        QCOMPARE(fake.rawArguments(4), (QStringList{QStringLiteral("start"), QStringLiteral("--attach"), name}));
        for (int call = 1; call <= 4; ++call)
            QVERIFY(!fake.rawArguments(call).join(u' ').contains(QStringLiteral("SECRET")));
        QFile copy(staged + QStringLiteral("/cookies.txt"));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("SECRET-COOKIE"));

        // A copy that fails: the container made is removed, and the run ends with the
        // client's failure; nothing starts.
        fake.setScript(6, QStringLiteral("err Error response from daemon: no space left on device\\n\nexit 1\n"));
        QString said;
        const int failed = QCoro::waitFor(env.runner.startStreaming(
            run, {}, [&](const QString &chunk) { said += chunk; }, job));
        QCOMPARE(failed, 1);
        QVERIFY(said.contains(QStringLiteral("no space left")));
        QCOMPARE(fake.rawArguments(5).value(0), QStringLiteral("create"));
        QCOMPARE(fake.rawArguments(6).value(0), QStringLiteral("cp"));
        for (int call = 7; call <= fake.callCount(); ++call)
            QVERIFY(fake.rawArguments(call).value(0) != QStringLiteral("start"));
        QVERIFY(fake.rawArguments(fake.callCount()).contains(QStringLiteral("rm")));
        env.jobs.end(job);
    }

    // An engine added by its address: the context's "--docker" value is rebuilt from the
    // address's checked parts, so nothing typed adds a field; what cannot be an engine's
    // address is refused with a reason.
    void anEngineIsMadeFromItsCheckedAddress_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("docker"); // the "--docker" value; empty: refused
        QTest::newRow("ssh with a user and a port")
            << "nas"
            << " ssh://me@nas.local:2222 " << false << "host=ssh://me@nas.local:2222";
        QTest::newRow("ssh without a user") << "box"
                                            << "ssh://192.168.1.20" << false << "host=ssh://192.168.1.20";
        QTest::newRow("tcp with TLS files") << "srv"
                                            << "tcp://server:2376" << true << "TLS";
        QTest::newRow("tcp without a port") << "srv"
                                            << "tcp://server" << false << "";
        QTest::newRow("a field smuggled after the port") << "nas"
                                                         << "ssh://me@nas:22,ca=/etc/shadow" << false << "";
        QTest::newRow("a password in the address") << "nas"
                                                   << "ssh://me:secret@nas" << false << "";
        QTest::newRow("a path") << "nas"
                                << "ssh://me@nas/volume1" << false << "";
        QTest::newRow("another scheme") << "nas"
                                        << "http://nas:2375" << false << "";
        QTest::newRow("TLS files for ssh") << "nas"
                                           << "ssh://me@nas" << true << "";
        QTest::newRow("a name with a space") << "my nas"
                                             << "ssh://me@nas" << false << "";
        QTest::newRow("the default context's name") << "default"
                                                    << "ssh://me@nas" << false << "";
    }
    void anEngineIsMadeFromItsCheckedAddress()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(bool, tls);
        QFETCH(QString, docker);
        QTemporaryDir certificates(QDir::tempPath() + QStringLiteral("/tls, \"ชุด\"-XXXXXX"));
        for (const char *file : {"ca.pem", "cert.pem", "key.pem"}) {
            QFile made(certificates.filePath(QString::fromLatin1(file)));
            QVERIFY(made.open(QIODevice::WriteOnly));
        }
        QString why;
        const std::optional<QStringList> made = EngineChoice::createArguments(name, address,
                                                                              tls ? certificates.path() : QString(),
                                                                              &why);
        if (docker.isEmpty()) {
            QVERIFY2(!made, qPrintable(made.value_or(QStringList()).join(u' ')));
            QVERIFY(!why.isEmpty());
            return;
        }
        QVERIFY2(made, qPrintable(why));
        if (docker == QStringLiteral("TLS")) {
            const auto quoted = [&](const char *key, const char *file) {
                return QStringLiteral("\"%1=%2\"")
                    .arg(QString::fromLatin1(key), QString(certificates.filePath(QString::fromLatin1(file)))
                                                       .replace(u'"', QStringLiteral("\"\"")));
            };
            docker = QStringLiteral("host=tcp://server:2376,") + quoted("ca", "ca.pem") + u','
                     + quoted("cert", "cert.pem") + u',' + quoted("key", "key.pem");
        }
        QCOMPARE(*made, (QStringList{QStringLiteral("context"), QStringLiteral("create"), QStringLiteral("--docker"),
                                     docker, QStringLiteral("--"), name}));
    }

    // A local folder that is not there is told without asking the engine.
    void aMissingLocalFolderIsToldWithoutTheEngine()
    {
        FakeDocker fake;
        TestServices env([&] { return fake.searchPath() + QStringLiteral(":/usr/bin:/bin"); });
        const PathMapping mapping{QStringLiteral("/no/such/folder"), QStringLiteral("/volume1")};
        const MappingCheck checked = QCoro::waitFor(env.spine.engine.check(mapping));
        QCOMPARE(checked.outcome, MappingCheck::Outcome::NoLocalFolder);
        QVERIFY(checked.answer.contains(QStringLiteral("/no/such/folder")));
        QCOMPARE(fake.callCount(), 0);
    }
};

QTEST_GUILESS_MAIN(EngineChoiceTest)
#include "engine_choice_test.moc"
