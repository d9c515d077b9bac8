// The tools on another machine's engine, reached over SSH: the local Docker Engine behind
// the test sshd of scripts/local-engine, as a Docker context of the client's. The test
// runs in a mount namespace of its own (tests/support/in-nas-namespace) in which the
// engine machine's share /srv/corvalo-share sits at /mnt/corvalo-nas, a path that machine
// does not have, as a desktop mounts a NAS share. A conversion and an Auto Batch of two
// clips run there through the mapping and make files that belong to the share's owner;
// a stop mid-remux leaves no container on the engine; a folder under no mapping is
// refused before anything starts; the check tells a wrong mapping from a right one; and
// an engine that does not answer is told at start-up and by a job's 💡 line.

#include "core/commands/docker.h"
#include "core/engine/engine_choice.h"
#include "core/jobs/container_names.h"
#include "core/log/live_log.h"
#include "core/release/announce_url_state.h"
#include "core/screens/batch_screen_state.h"
#include "core/screens/converter_screen_state.h"
#include "core/screens/mediainfo_screen_state.h"
#include "core/screens/tool_update_state.h"
#include "core/screens/ytd_screen_state.h"
#include "core/files/private_folder.h"
#include "core/jobs/job.h"
#include "core/screens/splash_screen_state.h"
#include "support/real_engine.h"
#include "support/test_services.h"
#include "support/tool_runs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <sys/stat.h>

using namespace corvalo;
using namespace corvalo::testing;
using namespace std::chrono_literals;

namespace {
const QString context = QStringLiteral("corvalo-e2e-remote");
const QString shareHere = QStringLiteral("/mnt/corvalo-nas");
const QString announce = QStringLiteral("https://tracker.example.org/announce.php?passkey=0123456789abcdef/");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "UID:GID" of a file as this computer sees it.
QString ownerOf(const QString &path)
{
    struct stat facts
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &facts) != 0)
        return QStringLiteral("missing");
    return QStringLiteral("%1:%2").arg(facts.st_uid).arg(facts.st_gid);
}
} // namespace

class RemoteEngineE2eTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config; // the client's DOCKER_CONFIG, holding the context
    QString m_shareThere;   // the share as the engine's machine sees it
    QString m_shareOwner;   // its owner there, "UID:GID"
    QString m_work;         // this run's folder in the share, as this computer sees it
    QString m_clip;         // a short clip, made on this computer's engine
    QByteArray m_longClip;  // a clip longer than two minutes, for the batch's poster

    QList<PathMapping> shareMapping() const { return {{shareHere, m_shareThere}}; }

    // A folder of this run in the share that every account may write into, as a share
    // mounted with the NAS's permissions is.
    QString folder(const QString &name) const
    {
        const QString path = m_work + u'/' + name;
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                        | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
        return path;
    }

    // The containers of `key` on the remote engine.
    static QStringList remoteContainers(const QString &key)
    {
        QByteArray output;
        runDocker({QStringLiteral("--context"), context, QStringLiteral("ps"), QStringLiteral("-a"),
                   QStringLiteral("--filter"), QStringLiteral("name=corvalo-") + key, QStringLiteral("--format"),
                   QStringLiteral("{{.Names}}")},
                  &output);
        return QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
    }

    void chooseRemote(TestServices &env) const { env.spine.engine.choose(context, shareMapping()); }

private Q_SLOTS:
    void initTestCase()
    {
        const QString host = localEngineSays(QStringLiteral("remote-host"));
        m_shareThere = localEngineSays(QStringLiteral("remote-share"));
        m_shareOwner = localEngineSays(QStringLiteral("remote-owner"));
        const bool inNamespace = QFileInfo(shareHere).isDir() && QFileInfo(m_shareThere).isDir();
        if (!host.startsWith(QStringLiteral("ssh://")) || !inNamespace) {
            const char *why = "no remote engine over SSH, or not run in the share's mount namespace "
                              "(tests/support/in-nas-namespace)";
            if (underCi())
                QFAIL(why);
            QSKIP(why);
        }
        // The private folders under a cache folder of the test's own.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_config.filePath(QStringLiteral("cache"))));
        // The client's contexts in a folder of the test's own.
        qputenv("DOCKER_CONFIG", QFile::encodeName(m_config.path()));
        QByteArray said;
        QVERIFY2(runDocker({QStringLiteral("context"), QStringLiteral("create"), context, QStringLiteral("--docker"),
                            QStringLiteral("host=") + host},
                           &said)
                     == 0,
                 said.constData());
        // The test's own clips are made on this computer's engine (DOCKER_HOST), then
        // put into the share.
        umask(0);
        m_work = shareHere + QStringLiteral("/e2e-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
        QVERIFY(QDir().mkpath(m_work));
        QTemporaryDir made;
        ContainerRunner local;
        const RunResult clip = makeTestClip(local, made.path(), QStringLiteral("clip.mkv"),
                                            {.seconds = 20, .size = QStringLiteral("320x240"), .quick = false});
        QVERIFY2(clip.exitCode == 0, describe(clip).constData());
        m_clip = m_config.filePath(QStringLiteral("clip.mkv"));
        QVERIFY(QFile::copy(made.filePath(QStringLiteral("clip.mkv")), m_clip));
        TestClip longer;
        longer.seconds = 130;
        longer.size = QStringLiteral("128x72");
        longer.rate = 5;
        const RunResult batchClip = makeTestClip(local, made.path(), QStringLiteral("long.mkv"), longer);
        QVERIFY2(batchClip.exitCode == 0, describe(batchClip).constData());
        m_longClip = readFile(made.filePath(QStringLiteral("long.mkv")));
        QVERIFY(!m_longClip.isEmpty());
        // Without the mapping the engine's machine does not reach the share's files: it
        // has no folder at the path this computer sees it at.
        QStringList unmapped{QStringLiteral("--context"), context, QStringLiteral("run"), QStringLiteral("--rm")};
        unmapped += commands::bindMount(m_work, QStringLiteral("/data"));
        unmapped += {QStringLiteral("--entrypoint"), QStringLiteral("ls"), commands::ffmpegImage,
                     QStringLiteral("/data")};
        QVERIFY(runDocker(unmapped, &said) != 0);
    }

    void cleanupTestCase()
    {
        if (!m_work.isEmpty())
            QDir(m_work).removeRecursively();
        runDocker({QStringLiteral("context"), QStringLiteral("rm"), QStringLiteral("-f"), context});
    }

    // The check of a mapping: the right one works and reads the share's owner; one to a
    // folder the engine's machine lacks, and one to another folder it has, are told apart.
    void theCheckTellsAWrongMappingFromARightOne()
    {
        TestServices env;
        chooseRemote(env);
        const MappingCheck right = QCoro::waitFor(env.spine.engine.check(shareMapping().first()));
        QVERIFY2(right.outcome == MappingCheck::Outcome::Works, qPrintable(right.answer));
        QVERIFY(right.owner);
        QCOMPARE(QStringLiteral("%1:%2").arg(right.owner->uid).arg(right.owner->gid), m_shareOwner);

        const MappingCheck nowhere = QCoro::waitFor(env.spine.engine.check({shareHere, shareHere}));
        QVERIFY2(nowhere.outcome == MappingCheck::Outcome::NoRemoteFolder, qPrintable(nowhere.answer));
        QVERIFY(nowhere.answer.contains(shareHere));
        const MappingCheck elsewhere = QCoro::waitFor(env.spine.engine.check({shareHere, QStringLiteral("/srv")}));
        QVERIFY2(elsewhere.outcome == MappingCheck::Outcome::NotTheSame, qPrintable(elsewhere.answer));
        // No marker is left in the share.
        QVERIFY(QDir(shareHere).entryList({QStringLiteral(".corvalo-check-*")}, QDir::Hidden | QDir::Files).isEmpty());
    }

    void aFolderUnderNoMappingIsRefused()
    {
        TestServices env;
        chooseRemote(env);
        QTemporaryDir elsewhere;
        QVERIFY(QFile::copy(m_clip, elsewhere.filePath(QStringLiteral("clip.mkv"))));
        ConverterScreenState state(env.services);
        state._selectedFilePath = elsewhere.filePath(QStringLiteral("clip.mkv"));
        QCoro::waitFor(state._startConversion());
        QCOMPARE(env.notices.texts(), QStringList{EngineChoice::unmappedNotice(elsewhere.path(), context)});
        QVERIFY(env.jobs.ended().isEmpty());
        QVERIFY(!QFileInfo::exists(elsewhere.filePath(QStringLiteral("clip_converted.mp4"))));
    }

    void aConversionRunsThereAsTheSharesOwner()
    {
        const QString videos = folder(QStringLiteral("ชุด แปลง"));
        QVERIFY(QFile::copy(m_clip, videos + QStringLiteral("/คลิป 1.mkv")));
        TestServices env;
        chooseRemote(env);
        ConverterScreenState state(env.services);
        state._selectedFilePath = videos + QStringLiteral("/คลิป 1.mkv");
        QCoro::waitFor(state._startConversion());
        QVERIFY2(state._logs->last() == ConverterScreenState::successLine,
                 qPrintable(state._logs->lines().join(u'\n')));
        const QString output = videos + QStringLiteral("/คลิป 1_converted.mp4");
        QVERIFY(QFileInfo(output).size() > 10000);
        QCOMPARE(ownerOf(output), m_shareOwner);
        QVERIFY(remoteContainers(env.runner.accountKey()).isEmpty());
    }

    void anAutoBatchOfTwoClipsRunsThere()
    {
        const QString videos = folder(QStringLiteral("batch"));
        QStringList files;
        for (const QString &title : {QStringLiteral("Movie A (2024)"), QStringLiteral("เรื่อง บี")}) {
            QFile file(videos + u'/' + title + QStringLiteral(".mkv"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(m_longClip);
            files.append(file.fileName());
        }
        TestServices env;
        chooseRemote(env);
        BatchScreenState state(env.services);
        state.announce()->setText(announce);
        state._selectedFiles = files;
        QCoro::waitFor(state._startBatchProcess());
        const QString all = state._logs->lines().join(u'\n');
        QVERIFY2(state._logs->last() == QStringLiteral("🎉 ประมวลผล Auto Batch เสร็จสมบูรณ์ทุกเรื่องแล้ว!"), qPrintable(all));
        QVERIFY2(state._logs->lines().filter(QStringLiteral("❌")).isEmpty(), qPrintable(all));
        for (const QString &title : {QStringLiteral("Movie A (2024)"), QStringLiteral("เรื่อง บี")}) {
            const QString made = videos + u'/' + title + u'/' + title;
            QCOMPARE(readFile(made + QStringLiteral(".mkv")), m_longClip);
            for (const QString &suffix : {QStringLiteral("_thumb.jpg"), QStringLiteral(".torrent")}) {
                QVERIFY2(QFileInfo(made + suffix).size() > 0, qPrintable(made + suffix));
                QCOMPARE(ownerOf(made + suffix), m_shareOwner);
            }
            QVERIFY(readFile(made + QStringLiteral("_poster.jpg")).startsWith("\xFF\xD8\xFF"));
        }
    }

    // Files for the container alone reach it on the engine's machine by a copy into it,
    // readable there by the account the tool runs as, never through the share and never
    // on a command line.
    void privateFilesAreCopiedIntoTheContainerThere()
    {
        const QString videos = folder(QStringLiteral("private"));
        TestServices env;
        chooseRemote(env);
        files::PrivateFolder secret;
        secret.write(QStringLiteral("cookies.txt"), "# Netscape HTTP Cookie File\nSECRET-VALUE\n");
        QStringList run = commands::runIn(videos, commands::dataFolder, commands::ffmpegImage);
        run.insert(2, QStringLiteral("-v"));
        run.insert(3, secret.path() + QStringLiteral(":/private"));
        run.insert(run.indexOf(commands::ffmpegImage), QStringLiteral("--entrypoint"));
        run.insert(run.indexOf(commands::ffmpegImage), QStringLiteral("sh"));
        run += {QStringLiteral("-c"),
                QStringLiteral("id -u; cat /private/cookies.txt; echo more >> /private/cookies.txt")};
        Job *job = env.jobs.begin(QStringLiteral("ทดสอบ"));
        QString out;
        QString err;
        const int exitCode = QCoro::waitFor(env.runner.startStreaming(
            run, [&](const QString &chunk) { out += chunk; }, [&](const QString &chunk) { err += chunk; }, job));
        env.jobs.end(job);
        QVERIFY2(exitCode == 0, qPrintable(out + err));
        QCOMPARE(out,
                 m_shareOwner.section(u':', 0, 0) + QStringLiteral("\n# Netscape HTTP Cookie File\nSECRET-VALUE\n"));
        QVERIFY(QDir(m_work)
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                    .filter(QStringLiteral("cookies"))
                    .isEmpty());
        QVERIFY(remoteContainers(env.runner.accountKey()).isEmpty());
    }

    // A download with a cookies file goes the same way: the queue runs on the engine's
    // machine (whose containers have no network here, so the address is not reached).
    void aDownloadWithACookiesFileRunsThere()
    {
        const QString downloads = folder(QStringLiteral("downloads"));
        QTemporaryDir browser;
        const QString cookies = browser.filePath(QStringLiteral("cookies.txt"));
        QFile file(cookies);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tSECRET-VALUE\n");
        file.close();
        TestServices env;
        chooseRemote(env);
        YtdScreenState state(env.services);
        state._cookiesFile = cookies;
        state._outputDirectory = downloads;
        state._urlField = QStringLiteral("http://127.0.0.1:9/clip.mkv");
        QCoro::waitFor(state._startDownload());
        const QString all = state._logs->lines().join(u'\n');
        QVERIFY2(all.contains(QStringLiteral(
                     "⚠️ คิวที่ 1 สิ้นสุดด้วยข้อผิดพลาด")),
                 qPrintable(all));
        QVERIFY2(!all.contains(QStringLiteral("cookies"), Qt::CaseInsensitive) || all.contains(QStringLiteral("💡")),
                 qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("127.0.0.1")), qPrintable(all));
        QVERIFY(!all.contains(QStringLiteral("SECRET-VALUE")));
        QVERIFY(QDir(downloads).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        QVERIFY(remoteContainers(env.runner.accountKey()).isEmpty());
        QVERIFY(QDir(files::privateFoldersRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }

    // A tool the engine's machine lacks is fetched there as a step of the first job that
    // needs it, and "อัปเดตเครื่องมือ" brings every tool there up to date.
    void aToolIsFetchedAndUpdatedThere()
    {
        const QString videos = folder(QStringLiteral("fetch"));
        QVERIFY(QFile::copy(m_clip, videos + QStringLiteral("/clip.mkv")));
        const QStringList remove{QStringLiteral("--context"), context, QStringLiteral("image"), QStringLiteral("rm"),
                                 commands::mediainfoImage};
        QByteArray said;
        QVERIFY2(runDocker(remove, &said) == 0, said.constData());
        TestServices env;
        chooseRemote(env);
        MediaInfoScreenState state(env.services);
        QStringList shown; // the status lines, the fetch's among them while it lasts
        connect(&state, &ScreenState::changed, this, [&] {
            if (shown.isEmpty() || shown.last() != state._statusMessage)
                shown.append(state._statusMessage);
        });
        state._selectedFilePath = videos + QStringLiteral("/clip.mkv");
        QCoro::waitFor(state._readMediaInfo());
        const QString all = shown.join(u'\n');
        QVERIFY2(all.contains(
                     QStringLiteral("⬇️ กำลังดาวน์โหลดเครื่องมือ ")
                     + commands::mediainfoImage),
                 qPrintable(all));
        QVERIFY2(state._report && state._report->contains(QStringLiteral("clip.mkv")), qPrintable(all));
        QCOMPARE(runDocker({QStringLiteral("--context"), context, QStringLiteral("image"), QStringLiteral("inspect"),
                            commands::mediainfoImage}),
                 0);

        ToolUpdateState update(env.services);
        QCoro::waitFor(update._updateTools());
        QCOMPARE(update._results.size(), ToolUpdateState::images().size());
        for (const QString &result : std::as_const(update._results))
            QVERIFY2(result.contains(ToolUpdateState::currentText) || result.contains(ToolUpdateState::newerText),
                     qPrintable(update._results.join(u'\n')));
    }

    // A stop ends the container on the engine's machine, not only the client.
    void aStopMidRemuxLeavesNoContainerThere()
    {
        const QString videos = folder(QStringLiteral("stop"));
        const StallingSource stalling(m_clip, videos);
        QVERIFY(!stalling.path().isEmpty());
        TestServices env;
        chooseRemote(env);
        ConverterScreenState state(env.services);
        state._selectedFilePath = stalling.path();
        auto conversion = state._startConversion();
        const QString output = videos + QStringLiteral("/slow_converted.mp4");
        QVERIFY2(waitUntil([&] { return QFileInfo::exists(output); }, 90000),
                 qPrintable(state._logs->lines().join(u'\n')));
        QCOMPARE(remoteContainers(env.runner.accountKey()).size(), 1);
        state._stop();
        QVERIFY(waitUntil([&] { return !state._isConverting; }, 30000));
        QCOMPARE(state._logs->last(), JobScreenState::stoppedLine);
        QVERIFY(waitUntil([&] { return remoteContainers(env.runner.accountKey()).isEmpty(); }, 15000));
        QVERIFY(!QFileInfo::exists(output));
    }

    // The engine's machine stopped: the start-up page names it and offers this
    // computer's; a job ends with a 💡 line that says the machine cannot be reached.
    void anEngineThatDoesNotAnswerIsExplained()
    {
        const QString videos = folder(QStringLiteral("down"));
        QVERIFY(QFile::copy(m_clip, videos + QStringLiteral("/clip.mkv")));
        QCOMPARE(localEngine(QStringLiteral("remote-stop")), 0);
        const auto restart = qScopeGuard([] { localEngine(QStringLiteral("remote-start")); });
        TestServices env;
        QCoro::waitFor(env.preferences->setText(EngineChoice::contextKey, context));
        SplashScreenState splash(env.services);
        splash.probeDelay = 0ms;
        QCoro::waitFor(splash._checkSystemRequirements());
        QVERIFY(splash._offersThisComputer);
        QVERIFY2(splash._statusMessage.startsWith(SplashScreenState::remoteNotAnsweringText(context, false)),
                 qPrintable(splash._statusMessage));
        QVERIFY2(splash._statusMessage.contains(QStringLiteral("💡")), qPrintable(splash._statusMessage));

        env.spine.engine.choose(context, shareMapping());
        ConverterScreenState state(env.services);
        state._selectedFilePath = videos + QStringLiteral("/clip.mkv");
        QCoro::waitFor(state._startConversion());
        const QString all = state._logs->lines().join(u'\n');
        QVERIFY2(state._logs->last().startsWith(QStringLiteral("💡 ")), qPrintable(all));
    }
};

QTEST_GUILESS_MAIN(RemoteEngineE2eTest)
#include "remote_engine_e2e_test.moc"
