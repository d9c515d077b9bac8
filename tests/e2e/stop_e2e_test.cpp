// Stopping jobs on the real engine: the container really ends, the remux's incomplete
// output goes, the log says so, and the screen is idle again.
//
// The remux reads its source from a named pipe that the test fills with the first part
// of a real clip and then holds open: ffmpeg has opened its output and waits for more,
// so the stop always lands mid-run however fast the machine copies.

#include "core/commands/docker.h"
#include "core/jobs/container_runner.h"
#include "core/log/live_log.h"
#include "core/screens/converter_screen_state.h"
#include "core/screens/ytd_screen_state.h"
#include "support/real_engine.h"
#include "support/test_services.h"
#include "support/tool_runs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace corvalo;
using namespace corvalo::testing;

namespace {
// The containers running now, one id a line.
QStringList runningContainers()
{
    QByteArray output;
    runDocker({QStringLiteral("ps"), QStringLiteral("-q")}, &output);
    return QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
}
// An HTTP server that sends the first part of a file and then stalls, as a slow server
// does: every download from it runs until it is stopped.
class StallingServer : public QObject
{
public:
    explicit StallingServer(QByteArray body)
        : m_body(std::move(body))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n") || socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: video/x-matroska\r\nContent-Length: "
                                  + QByteArray::number(m_body.size()) + "\r\n\r\n");
                    socket->write(m_body.left(m_body.size() / 4));
                });
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/slow.mkv").arg(m_server.serverPort()); }

private:
    QByteArray m_body;
    QTcpServer m_server;
};
} // namespace

class StopE2eTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_clip;

private Q_SLOTS:
    void initTestCase()
    {
        CORVALO_REQUIRE_ENGINE(QStringList{commands::ffmpegImage});
        QVERIFY(m_dir.isValid());
        ContainerRunner runner;
        const RunResult made = makeTestClip(runner, m_dir.path(), QStringLiteral("clip.mkv"),
                                            {.seconds = 20, .size = QStringLiteral("320x240"), .quick = false});
        QVERIFY2(made.exitCode == 0, describe(made).constData());
        m_clip = m_dir.filePath(QStringLiteral("clip.mkv"));
        QVERIFY(QFileInfo(m_clip).size() > 100000);
    }

    void stoppingARemuxEndsItsContainerAndRemovesTheIncompleteFile()
    {
        const QString folder = m_dir.filePath(QStringLiteral("stop"));
        // Half the clip, then the pipe stays open for as long as the test needs.
        const StallingSource stalling(m_clip, folder);
        const QString source = stalling.path();
        QVERIFY(!source.isEmpty());

        const QStringList before = runningContainers();
        TestServices env;
        ConverterScreenState state(env.services);
        state._selectedFilePath = source;
        auto conversion = state._startConversion();
        const QString output = folder + QStringLiteral("/slow_converted.mp4");
        QVERIFY2(waitUntil([&] { return QFileInfo::exists(output); }, 60000),
                 qPrintable(state._logs->lines().join(u'\n')));
        QVERIFY(state._isConverting);
        QVERIFY(state._job);
        QCOMPARE(env.jobs.running().size(), 1);
        QCOMPARE(env.jobs.running().first()->description(), QStringLiteral("แปลงไฟล์ slow.mkv"));
        QCOMPARE(runningContainers().size(), before.size() + 1);

        QElapsedTimer clock;
        clock.start();
        state._stop();
        QVERIFY(waitUntil([&] { return !state._isConverting; }, 15000));
        QVERIFY(waitUntil([&] { return runningContainers().size() == before.size(); }, 5000));
        qInfo("container gone %lld ms after the stop", qint64(clock.elapsed()));

        QVERIFY2(state._logs->last() == JobScreenState::stoppedLine, qPrintable(state._logs->lines().join(u'\n')));
        QVERIFY(!QFileInfo::exists(output));
        QVERIFY(!state._job);
        QVERIFY(env.jobs.running().isEmpty());
        QCOMPARE(env.runner.runningCount(), 0);
    }

    void stoppingADownloadEndsItsContainerAndKeepsThePartialFile()
    {
        if (qEnvironmentVariableIsSet("CORVALO_ENGINE_HAS_NO_NETWORK"))
            QSKIP("this engine's containers have no network to reach the host's web server");
        CORVALO_REQUIRE_ENGINE(QStringList{commands::ytdlpImage});
        QFile clip(m_clip);
        QVERIFY(clip.open(QIODevice::ReadOnly));
        StallingServer server(clip.readAll());
        QVERIFY(server.listen());
        const QString folder = m_dir.filePath(QStringLiteral("download"));
        QVERIFY(QDir().mkpath(folder));

        const QStringList before = runningContainers();
        TestServices env;
        YtdScreenState state(env.services);
        state._outputDirectory = folder;
        state._urlField = server.url();
        auto download = state._startDownload();
        const auto partial = [&] { return QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files); };
        QVERIFY2(waitUntil([&] { return !partial().isEmpty(); }, 120000), qPrintable(state._logs->lines().join(u'\n')));
        QCOMPARE(state._progress.position, QStringLiteral("[1/1]"));

        state._stop();
        QVERIFY(waitUntil([&] { return !state._isDownloading; }, 15000));
        QVERIFY(waitUntil([&] { return runningContainers().size() == before.size(); }, 5000));
        QVERIFY2(state._logs->last() == JobScreenState::stoppedLine, qPrintable(state._logs->lines().join(u'\n')));
        QVERIFY(state._logs->lines().filter(QStringLiteral("🎉")).isEmpty());
        QVERIFY(!partial().isEmpty()); // the downloader resumes it next time
        QVERIFY(env.jobs.running().isEmpty());
    }

    void stoppingAllEndsEveryJob()
    {
        // Two long runs of different screens; stopAll returns once both containers are gone.
        TestServices env;
        const QStringList before = runningContainers();
        QList<int> codes;
        QList<bool> stopped;
        auto run = [&](const QString &what) -> QCoro::Task<> {
            Job *job = env.jobs.begin(what);
            QStringList arguments = commands::runIn(m_dir.path(), commands::dataFolder, commands::ffmpegImage);
            arguments += QStringLiteral("ffmpeg -v error -re -f lavfi -i testsrc -t 600 -f null -").split(u' ');
            try {
                codes.append(co_await env.runner.startStreaming(arguments, {}, {}, job));
            } catch (const JobStopped &) {
                stopped.append(true);
            }
            env.jobs.end(job);
        };
        auto first = run(QStringLiteral("one"));
        auto second = run(QStringLiteral("two"));
        QVERIFY(waitUntil([&] { return runningContainers().size() == before.size() + 2; }, 60000));
        QCOMPARE(env.jobs.running().size(), 2);
        QCoro::waitFor(env.jobs.stopAll());
        QCOMPARE(env.runner.runningCount(), 0);
        QVERIFY(waitUntil([&] { return runningContainers().size() == before.size(); }, 5000));
        QVERIFY(waitUntil([&] { return stopped.size() == 2; }, 5000));
        QVERIFY(codes.isEmpty());
    }
};

QTEST_GUILESS_MAIN(StopE2eTest)
#include "stop_e2e_test.moc"
