// Failures explained on the real engine: the WEBM re-wrap of an H.264 clip, a download
// the web server refuses, a remux onto a full disk, and the engine going away while a
// remux runs. Each ends with the screen's failure line, then the "💡 " line, which the
// ended job carries too; an incomplete output stays where the tool left it, named.
//
// The full disk is a small tmpfs, and the engine's loss crashes the local engine (on
// podman, which has no daemon, it kills the engine's monitor of the container, conmon),
// so both need root; they are skipped without it. The caller holds the engine lock (the e2e lane does).

#include "core/commands/docker.h"
#include "core/jobs/container_runner.h"
#include "core/jobs/session_jobs.h"
#include "core/jobs/job.h"
#include "core/log/live_log.h"
#include "core/screens/converter_screen_state.h"
#include "core/screens/ytd_arguments.h"
#include "core/screens/ytd_screen_state.h"
#include "support/local_http_server.h"
#include "support/real_engine.h"
#include "support/test_services.h"
#include "support/tool_runs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvalo;
using namespace corvalo::testing;

namespace {

const QString webmAdvice = QStringLiteral("💡 ไฟล์ WEBM เก็บได้เฉพาะวิดีโอ VP8/VP9/AV1");
const QString diskFullAdvice = QStringLiteral("💡 พื้นที่ดิสก์เต็ม");
const QString engineLostAdvice = QStringLiteral("💡 Docker หยุดทำงานหรือขาดการติดต่อ");
const QString forbiddenAdvice = QStringLiteral("💡 เว็บไซต์ปฏิเสธการดาวน์โหลด (HTTP 403)");

QString incomplete(const QString &name)
{
    return QStringLiteral("ไฟล์ \"%1\" ที่งานนี้ทิ้งไว้ไม่สมบูรณ์").arg(name);
}

// The summary and explanation of every job the runner ends, in order.
struct EndedJobs
{
    QStringList summaries;
    QStringList explanations;
    explicit EndedJobs(SessionJobs &sessionJobs)
    {
        QObject::connect(&sessionJobs, &SessionJobs::jobEnded, &sessionJobs, [this](Job *job) {
            summaries.append(job->summary());
            explanations.append(job->explanation());
        });
    }
};

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The process ids whose parent is `parent`.
QList<pid_t> childrenOf(pid_t parent)
{
    QList<pid_t> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // "pid (name) state ppid ...": the name may hold spaces, so read after its ")".
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toInt() == parent)
            children.append(pid);
    }
    return children;
}

// The engine's monitor process (conmon) of the container named `name`, or 0.
pid_t monitorOf(const QString &name)
{
    const QByteArray wanted = QByteArray("\0-n\0", 4) + name.toUtf8() + '\0';
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = cmdline.readAll();
        if (text.startsWith("/usr/bin/conmon\0") && text.contains(wanted))
            return pid_t(entry.toInt());
    }
    return 0;
}

// The names of the containers running now.
QStringList containerNames()
{
    QByteArray output;
    runDocker({QStringLiteral("ps"), QStringLiteral("--format"), QStringLiteral("{{.Names}}")}, &output);
    return QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
}

// The name of the one container that runs now and did not before.
QString newContainer(const QStringList &before)
{
    QStringList names = containerNames();
    for (const QString &name : before)
        names.removeAll(name);
    return names.size() == 1 ? names.first() : QString();
}

// The line of `log` right after the first that equals `line`.
QString lineAfter(const QStringList &log, const QString &line)
{
    const qsizetype at = log.indexOf(line);
    return at >= 0 && at + 1 < log.size() ? log.at(at + 1) : QString();
}

} // namespace

class ExplainE2eTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_clip;

    QString placeClip(const QString &folder)
    {
        const QString path = m_dir.filePath(folder);
        QDir().mkpath(path);
        QFile::copy(m_clip, path + QStringLiteral("/clip.mkv"));
        return path + QStringLiteral("/clip.mkv");
    }

private Q_SLOTS:
    void initTestCase()
    {
        CORVALO_REQUIRE_ENGINE((QStringList{commands::ffmpegImage, commands::ytdlpImage}));
        QVERIFY(m_dir.isValid());
        ContainerRunner runner;
        SessionJobs sessionJobs(runner);
        const RunResult made = makeTestClip(runner, m_dir.path(), QStringLiteral("clip.mkv"),
                                            {.seconds = 20, .size = QStringLiteral("640x360"), .quick = false});
        QVERIFY2(made.exitCode == 0, describe(made).constData());
        m_clip = m_dir.filePath(QStringLiteral("clip.mkv"));
        QVERIFY(QFileInfo(m_clip).size() > 100000);
    }

    void webmOfH264IsExplainedAndItsIncompleteFileNamed()
    {
        const QString source = placeClip(QStringLiteral("webm"));
        TestServices env;
        EndedJobs ended(env.jobs);
        ConverterScreenState state(env.services);
        state._selectedFilePath = source;
        state._selectFormat(QStringLiteral("WEBM"));
        QCoro::waitFor(state._startConversion());

        const QStringList log = state._logs->lines();
        const QString all = log.join(u'\n');
        const QString failureLine = QStringLiteral("⚠️ เกิดข้อผิดพลาด (Exit Code: 1)");
        QVERIFY2(log.contains(failureLine), qPrintable(all));
        const QString advice = lineAfter(log, failureLine);
        QVERIFY2(advice.startsWith(webmAdvice), qPrintable(all));
        QVERIFY2(advice.contains(incomplete(QStringLiteral("clip_converted.webm"))), qPrintable(advice));
        // The tool's own words stay in the log above it, and its file stays on disk.
        QVERIFY(all.contains(QStringLiteral("Only VP8 or VP9 or AV1 video")));
        const QFileInfo left(m_dir.filePath(QStringLiteral("webm/clip_converted.webm")));
        QVERIFY(left.exists());
        QVERIFY(left.size() > 0);
        QCOMPARE(ended.summaries,
                 QStringList{QStringLiteral(
                     "⚠️ แปลงไฟล์ clip.mkv ไม่สำเร็จ (Exit Code: 1)")});
        QCOMPARE(ended.explanations, QStringList{advice});
    }

    void aRefusedDownloadIsExplainedAndCounted()
    {
        if (qEnvironmentVariableIsSet("CORVALO_ENGINE_HAS_NO_NETWORK"))
            QSKIP("this engine's containers have no network to reach the host's web server");
        const QString media = m_dir.filePath(QStringLiteral("served"));
        QDir().mkpath(media);
        QVERIFY(QFile::copy(m_clip, media + QStringLiteral("/clip.mkv")));
        LocalHttpServer server(media);
        server.answerWith(QStringLiteral("private.mp4"), "403 Forbidden");
        QVERIFY(server.listen());

        TestServices env;
        EndedJobs ended(env.jobs);
        YtdScreenState state(env.services);
        state._selectFormat(ytd::defaultFormat);
        const QString folder = m_dir.filePath(QStringLiteral("downloads"));
        QDir().mkpath(folder);
        state._outputDirectory = folder;
        state._urlField = server.url(QStringLiteral("clip.mkv")) + u'\n' + server.url(QStringLiteral("private.mp4"));
        QCoro::waitFor(state._startDownload());

        const QStringList log = state._logs->lines();
        const QString all = log.join(u'\n');
        const QString failureLine = QStringLiteral(
            "⚠️ คิวที่ 2 สิ้นสุดด้วยข้อผิดพลาด (Exit Code: 1)");
        QVERIFY2(lineAfter(log, failureLine).startsWith(forbiddenAdvice), qPrintable(all));
        QVERIFY(!lineAfter(log, QStringLiteral("✅ คิวที่ 1 เสร็จสมบูรณ์!")).startsWith(QStringLiteral("💡")));
        // The log's closing line counts every address; the job's summary the failure.
        QCOMPARE(log.last(), QStringLiteral("🎉 ดาวน์โหลดครบทั้ง 2 รายการเรียบร้อยแล้ว!"));
        QCOMPARE(
            ended.summaries,
            QStringList{QStringLiteral(
                "⚠️ ดาวน์โหลดเสร็จ 1 จาก 2 รายการ, ล้มเหลว 1")});
        QCOMPARE(ended.explanations, QStringList{lineAfter(log, failureLine)});
    }

    void aFullDiskDuringARemuxIsExplained()
    {
        if (::geteuid() != 0)
            QSKIP("mounting the small disk needs root");
        const QString disk = m_dir.filePath(QStringLiteral("full"));
        QDir().mkpath(disk);
        // Room for the clip and a part of its copy.
        const qint64 size = QFileInfo(m_clip).size() * 7 / 5;
        QVERIFY(run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=%1").arg(size), QStringLiteral("tmpfs"), disk}));
        const auto unmount = qScopeGuard([&] { run(QStringLiteral("umount"), {disk}); });
        QVERIFY(QFile::copy(m_clip, disk + QStringLiteral("/clip.mkv")));

        TestServices env;
        EndedJobs ended(env.jobs);
        ConverterScreenState state(env.services);
        state._selectedFilePath = disk + QStringLiteral("/clip.mkv");
        state._selectFormat(QStringLiteral("MP4"));
        QCoro::waitFor(state._startConversion());

        const QStringList log = state._logs->lines();
        const QString advice = log.last();
        QVERIFY2(advice.startsWith(diskFullAdvice), qPrintable(log.join(u'\n')));
        QVERIFY2(advice.contains(incomplete(QStringLiteral("clip_converted.mp4"))), qPrintable(advice));
        QVERIFY(log.at(log.size() - 2)
                    .startsWith(QStringLiteral("⚠️ เกิดข้อผิดพลาด (Exit Code: ")));
        QVERIFY(QFileInfo::exists(disk + QStringLiteral("/clip_converted.mp4")));
        QCOMPARE(ended.explanations, QStringList{advice});
    }

    void theEngineGoingAwayDuringARemuxIsExplained()
    {
        if (::geteuid() != 0)
            QSKIP("stopping the local engine needs root");
        // The remux reads a named pipe that holds half the clip and stays open, so the
        // container is still at work when the engine goes.
        const QString folder = m_dir.filePath(QStringLiteral("engine"));
        const StallingSource stalling(m_clip, folder);
        const QString source = stalling.path();
        QVERIFY(!source.isEmpty());

        const QStringList before = containerNames();
        TestServices env;
        EndedJobs ended(env.jobs);
        ConverterScreenState state(env.services);
        state._selectedFilePath = source;
        auto conversion = state._startConversion();
        const QString output = folder + QStringLiteral("/slow_converted.mp4");
        QVERIFY2(waitUntil([&] { return QFileInfo::exists(output); }, 60000),
                 qPrintable(state._logs->lines().join(u'\n')));
        const QString name = newContainer(before);
        QVERIFY(!name.isEmpty());
        // podman has no daemon: its monitor of the container (conmon) is what goes.
        const pid_t monitor = monitorOf(name);
        const bool dockerEngine = !qEnvironmentVariableIsEmpty("DOCKER_HOST");
        if (monitor == 0 && !dockerEngine) {
            runDocker({QStringLiteral("kill"), name});
            QSKIP("the engine is neither the local podman engine nor the local Docker Engine");
        }

        // The engine goes. Restored whatever happens.
        const auto restore = qScopeGuard([&] {
            localEngine(QStringLiteral("start"));
            runDocker({QStringLiteral("rm"), QStringLiteral("-f"), name});
        });
        // The local podman is marked stopped (new commands are refused); the local Docker
        // Engine's daemon is killed, so its client loses the connection mid-job. (A daemon
        // that shuts down in order stops the container first: recorded in the test data.)
        QCOMPARE(localEngine(QStringLiteral("crash")), 0);
        if (monitor != 0) {
            const QList<pid_t> runs = childrenOf(monitor);
            ::kill(monitor, SIGKILL);
            for (const pid_t pid : runs)
                ::kill(pid, SIGKILL);
        }

        QVERIFY2(waitUntil([&] { return !state._isConverting; }, 60000), qPrintable(state._logs->lines().join(u'\n')));
        const QStringList log = state._logs->lines();
        const QString advice = log.last();
        QVERIFY2(advice.startsWith(engineLostAdvice), qPrintable(log.mid(log.size() - 4).join(u'\n')));
        QVERIFY2(advice.contains(incomplete(QStringLiteral("slow_converted.mp4"))), qPrintable(advice));
        QVERIFY(log.at(log.size() - 2)
                    .startsWith(QStringLiteral("⚠️ เกิดข้อผิดพลาด (Exit Code: ")));
        QCOMPARE(ended.explanations, QStringList{advice});

        // A job started while the engine is still down gets its own explanation.
        state._selectedFilePath = placeClip(QStringLiteral("engine-down"));
        QCoro::waitFor(state._startConversion());
        QVERIFY2(state._logs->last().startsWith(QStringLiteral("💡 Docker ไม่ได้ทำงานอยู่")),
                 qPrintable(state._logs->lines().join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(ExplainE2eTest)
#include "explain_e2e_test.moc"
