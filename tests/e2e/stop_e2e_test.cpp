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
#include "support/real_engine.h"
#include "support/test_services.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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
        QStringList arguments = commands::runIn(m_dir.path(), commands::dataFolder, commands::ffmpegImage);
        arguments += QStringLiteral("ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine "
                                    "-t 20 -c:v libx264 -c:a aac clip.mkv")
                         .split(u' ');
        QByteArray output;
        QVERIFY2(runDocker(arguments, &output) == 0, output.constData());
        m_clip = m_dir.filePath(QStringLiteral("clip.mkv"));
        QVERIFY(QFileInfo(m_clip).size() > 100000);
    }

    void stoppingARemuxEndsItsContainerAndRemovesTheIncompleteFile()
    {
        const QString folder = m_dir.filePath(QStringLiteral("stop"));
        QVERIFY(QDir().mkpath(folder));
        const QString source = folder + QStringLiteral("/slow.mkv");
        QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0644), 0);
        // Half the clip, then the pipe stays open for as long as the test needs.
        QProcess writer;
        writer.start(
            QStringLiteral("sh"),
            {QStringLiteral("-c"),
             QStringLiteral("{ head -c %1 \"$1\"; exec sleep 600; } > \"$2\"").arg(QFileInfo(m_clip).size() / 2),
             QStringLiteral("sh"), m_clip, source});
        QVERIFY(writer.waitForStarted());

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
        QCOMPARE(env.runner.jobs().size(), 1);
        QCOMPARE(env.runner.jobs().first()->description(), QStringLiteral("แปลงไฟล์ slow.mkv"));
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
        QVERIFY(env.runner.jobs().isEmpty());
        QCOMPARE(env.runner.runningCount(), 0);
        writer.kill();
        writer.waitForFinished();
    }

    void stoppingAllEndsEveryJob()
    {
        // Two long runs of different screens; stopAll returns once both containers are gone.
        TestServices env;
        const QStringList before = runningContainers();
        QList<int> codes;
        QList<bool> stopped;
        auto run = [&](const QString &what) -> QCoro::Task<> {
            Job *job = env.runner.beginJob(what);
            QStringList arguments = commands::runIn(m_dir.path(), commands::dataFolder, commands::ffmpegImage);
            arguments += QStringLiteral("ffmpeg -v error -re -f lavfi -i testsrc -t 600 -f null -").split(u' ');
            try {
                codes.append(co_await env.runner.startStreaming(arguments, {}, {}, job));
            } catch (const JobStopped &) {
                stopped.append(true);
            }
            env.runner.endJob(job);
        };
        auto first = run(QStringLiteral("one"));
        auto second = run(QStringLiteral("two"));
        QVERIFY(waitUntil([&] { return runningContainers().size() == before.size() + 2; }, 60000));
        QCOMPARE(env.runner.jobs().size(), 2);
        QCoro::waitFor(env.runner.stopAll());
        QCOMPARE(env.runner.runningCount(), 0);
        QVERIFY(waitUntil([&] { return runningContainers().size() == before.size(); }, 5000));
        QVERIFY(waitUntil([&] { return stopped.size() == 2; }, 5000));
        QVERIFY(codes.isEmpty());
    }
};

QTEST_GUILESS_MAIN(StopE2eTest)
#include "stop_e2e_test.moc"
