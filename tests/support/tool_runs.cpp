#include "support/tool_runs.h"

#include "core/commands/docker.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <sys/stat.h>

namespace corvalo::testing {

ThaiWorkspace::ThaiWorkspace()
    : m_dir(QDir::tempPath() + QStringLiteral("/งาน ทดสอบ e2e-XXXXXX"))
{
}

RunResult runTool(ContainerRunner &runner, const QStringList &arguments)
{
    return QCoro::waitFor(runner.runToCompletion(arguments));
}

QByteArray describe(const RunResult &result)
{
    return QStringLiteral("exit code %1\n--- standard output:\n%2\n--- standard error:\n%3")
        .arg(result.exitCode)
        .arg(result.standardOutput.right(2000), result.standardError.right(2000))
        .toUtf8();
}

RunResult makeTestClip(ContainerRunner &runner, const QString &folder, const QString &name, const TestClip &clip)
{
    const QString length = QString::number(clip.seconds);
    QStringList arguments = commands::runIn(folder, commands::dataFolder, commands::ffmpegImage);
    arguments << QStringLiteral("ffmpeg") << QStringLiteral("-nostdin") << QStringLiteral("-v")
              << QStringLiteral("error") << QStringLiteral("-y") << QStringLiteral("-f") << QStringLiteral("lavfi")
              << QStringLiteral("-i")
              << QStringLiteral("testsrc=size=%1:rate=%2:duration=%3").arg(clip.size).arg(clip.rate).arg(length)
              << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
              << QStringLiteral("sine=frequency=440:sample_rate=44100:duration=") + length << QStringLiteral("-c:v")
              << QStringLiteral("libx264");
    if (clip.quick) {
        arguments << QStringLiteral("-preset") << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt")
                  << QStringLiteral("yuv420p");
    }
    arguments << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-shortest")
              << commands::bareName(name);
    return runTool(runner, arguments);
}

QJsonObject probeMedia(ContainerRunner &runner, const QString &folder, const QString &name)
{
    QStringList arguments = commands::runIn(folder, commands::dataFolder, commands::ffmpegImage);
    arguments << QStringLiteral("ffprobe") << QStringLiteral("-v") << QStringLiteral("error")
              << QStringLiteral("-show_format") << QStringLiteral("-show_streams") << QStringLiteral("-of")
              << QStringLiteral("json") << commands::bareName(name);
    const RunResult result = runTool(runner, arguments);
    if (result.exitCode != 0)
        return {};
    return QJsonDocument::fromJson(result.standardOutput.toUtf8()).object();
}

double probedDuration(const QJsonObject &probe)
{
    bool ok = false;
    const double seconds =
        probe.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble(&ok);
    return ok ? seconds : -1;
}

QStringList probedCodecs(const QJsonObject &probe)
{
    QStringList codecs;
    const QJsonArray streams = probe.value(QStringLiteral("streams")).toArray();
    for (const QJsonValue &stream : streams)
        codecs.append(stream.toObject().value(QStringLiteral("codec_name")).toString());
    return codecs;
}

StallingSource::StallingSource(const QString &clip, const QString &folder)
{
    const QString path = folder + QStringLiteral("/slow.mkv");
    if (!QDir().mkpath(folder) || ::mkfifo(QFile::encodeName(path).constData(), 0644) != 0)
        return;
    m_writer.start(QStringLiteral("sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral("{ head -c %1 \"$1\"; exec sleep 600; } > \"$2\"").arg(QFileInfo(clip).size() / 2),
                    QStringLiteral("sh"), clip, path});
    if (m_writer.waitForStarted())
        m_path = path;
}

StallingSource::~StallingSource()
{
    if (m_writer.state() != QProcess::NotRunning) {
        m_writer.kill();
        m_writer.waitForFinished();
    }
}

} // namespace corvalo::testing
