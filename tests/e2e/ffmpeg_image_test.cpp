// The ffmpeg image through the program's runner and the real engine: the probe and the
// still of the poster screen, the converter's stream copy, failures passed through, and
// both output streams arriving apart and while the tool runs.

#include "core/commands/docker.h"
#include "core/screens/converter_arguments.h"
#include "core/screens/poster_frames.h"
#include "support/real_engine.h"
#include "support/tool_runs.h"
#include "core/jobs/container_runner.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTest>

using namespace corvalo;
using namespace corvalo::testing;

class FfmpegImageTest : public QObject
{
    Q_OBJECT
    ContainerRunner m_runner;
    ThaiWorkspace m_workspace;
    const QString m_clipName = QStringLiteral("คลิป ทดสอบ.mp4");
    QString m_clip;

private Q_SLOTS:
    void initTestCase()
    {
        CORVALO_REQUIRE_ENGINE(QStringList{commands::ffmpegImage});
        QVERIFY(m_workspace.isValid());
        const RunResult made = makeTestClip(m_runner, m_workspace.path(), m_clipName, 3);
        QVERIFY2(made.exitCode == 0, describe(made));
        m_clip = m_workspace.filePath(m_clipName);
        QVERIFY(QFileInfo(m_clip).size() > 0);
    }

    void probeWritesTheDurationAloneOnStandardOutput()
    {
        const RunResult result = runTool(m_runner, poster::probeArguments(m_clip));
        QVERIFY2(result.exitCode == 0, describe(result));
        QCOMPARE(result.standardError, QString());
        bool ok = false;
        const double seconds = result.standardOutput.trimmed().toDouble(&ok);
        QVERIFY2(ok, qPrintable(result.standardOutput));
        QVERIFY2(qAbs(seconds - 3.0) < 0.1, qPrintable(result.standardOutput));
        QCOMPARE(poster::parseDuration(result.standardOutput), seconds);
    }

    void streamCopyKeepsStreamsAndDuration_data()
    {
        // clang-format off
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("container");
        QTest::newRow("MKV") << QStringLiteral("MKV") << QStringLiteral("matroska");
        QTest::newRow("MP4") << QStringLiteral("MP4") << QStringLiteral("mp4");
        // clang-format on
    }
    void streamCopyKeepsStreamsAndDuration()
    {
        QFETCH(QString, format);
        QFETCH(QString, container);
        const converter::ConversionPlan plan = converter::planConversion(m_clip, format);
        const RunResult result = runTool(m_runner, converter::converterArguments(plan));
        QVERIFY2(result.exitCode == 0, describe(result));

        QVERIFY(QFileInfo::exists(m_workspace.filePath(plan.outputName)));
        const QJsonObject probe = probeMedia(m_runner, m_workspace.path(), plan.outputName);
        QVERIFY2(probe.value(QStringLiteral("format"))
                     .toObject()
                     .value(QStringLiteral("format_name"))
                     .toString()
                     .contains(container),
                 qPrintable(plan.outputName));
        QCOMPARE(probedCodecs(probe), (QStringList{QStringLiteral("h264"), QStringLiteral("aac")}));
        QVERIFY(qAbs(probedDuration(probe) - 3.0) < 0.1);
    }

    void stillAtAFractionalTimeIsAJpeg()
    {
        QVERIFY(QDir(m_workspace.path()).mkpath(poster::framesFolderName));
        const RunResult result = runTool(m_runner, poster::frameArguments(m_clip, 1.25, 7));
        QVERIFY2(result.exitCode == 0, describe(result));

        const QString still = m_workspace.filePath(poster::framesFolderName + u'/' + poster::frameName(7));
        QImageReader reader(still);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.size(), QSize(160, 120));
    }

    // The tool's own exit code and error text come back as they are.
    void failuresPassThrough_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("toolArguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing input") << QStringList{QStringLiteral("ffmpeg"), QStringLiteral("-i"),
                                                      QStringLiteral("ไม่มี.mp4"), QStringLiteral("out.mkv")}
                                       << 1 << QStringLiteral("ไม่มี.mp4: No such file or directory");
        QTest::newRow("stream copy into WebM refused")
            << QStringList{QStringLiteral("ffmpeg"), QStringLiteral("-y"), QStringLiteral("-i"), m_clipName,
                           QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("out.webm")}
            << 1 << QStringLiteral("WebM");
        QTest::newRow("program other than ffmpeg and ffprobe")
            << QStringList{QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo hi")} << 2
            << QStringLiteral("use ffmpeg or ffprobe");
        // clang-format on
    }
    void failuresPassThrough()
    {
        QFETCH(QStringList, toolArguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const QStringList arguments = commands::runIn(m_workspace.path(), commands::dataFolder, commands::ffmpegImage)
                                      + toolArguments;
        const RunResult result = runTool(m_runner, arguments);
        QVERIFY2(result.exitCode == exitCode, describe(result));
        QVERIFY2(result.standardError.contains(message), describe(result));
        QCOMPARE(result.standardOutput, QString());
    }

    // ffmpeg reads its source at its own pace for about two seconds, writing progress
    // blocks on standard output and statistics on standard error.
    void streamsArriveApartWhileTheToolRuns()
    {
        QStringList arguments = commands::runIn(m_workspace.path(), commands::dataFolder, commands::ffmpegImage);
        arguments << QStringLiteral("ffmpeg") << QStringLiteral("-nostdin") << QStringLiteral("-hide_banner")
                  << QStringLiteral("-re") << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("testsrc=size=160x120:rate=25:duration=2") << QStringLiteral("-progress")
                  << QStringLiteral("pipe:1") << QStringLiteral("-stats_period") << QStringLiteral("0.25")
                  << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");

        QString out;
        QString err;
        int outWhileRunning = 0;
        int errWhileRunning = 0;
        const int exitCode = QCoro::waitFor(m_runner.startStreaming(
            arguments,
            [&](const QString &chunk) {
                out += chunk;
                outWhileRunning += m_runner.runningCount() > 0;
            },
            [&](const QString &chunk) {
                err += chunk;
                errWhileRunning += m_runner.runningCount() > 0;
            }));

        QVERIFY2(exitCode == 0, qPrintable(err));
        QVERIFY2(out.contains(QStringLiteral("progress=continue")) && out.endsWith(QStringLiteral("progress=end\n")),
                 qPrintable(out));
        QVERIFY2(!out.contains(QStringLiteral("Input #0")), qPrintable(out));
        QVERIFY2(err.contains(QStringLiteral("Input #0")) && err.contains(QStringLiteral("speed=")), qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("progress=")), qPrintable(err));
        QVERIFY2(outWhileRunning >= 2, qPrintable(QString::number(outWhileRunning)));
        QVERIFY2(errWhileRunning >= 2, qPrintable(QString::number(errWhileRunning)));
    }
};

QTEST_GUILESS_MAIN(FfmpegImageTest)
#include "ffmpeg_image_test.moc"
