#pragma once

#include "core/jobs/container_runner.h"

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Helpers of the end-to-end tests of the tool images: every container runs through the
// program's own ContainerRunner, in folders whose paths hold spaces and Thai letters.
namespace corvalo::testing {

// A temporary folder named like a user's folder: "งาน ทดสอบ e2e-XXXXXX" in the
// system's temporary folder.
class ThaiWorkspace
{
public:
    ThaiWorkspace();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Runs `docker` with the arguments through the runner and waits for its end.
RunResult runTool(ContainerRunner &runner, const QStringList &arguments);

// The exit code and both streams of a run, for failure messages.
QByteArray describe(const RunResult &result);

// What makeTestClip() makes: a test pattern (H.264) and a 440 Hz tone (AAC).
struct TestClip
{
    int seconds = 2;
    QString size = QStringLiteral("160x120");
    int rate = 25; // frames a second
    // As quick to make as can be (x264's ultrafast preset, 4:2:0), a larger file. Off:
    // ffmpeg's own choices for the pattern (4:4:4, the medium preset), a smaller file
    // that takes longer to make.
    bool quick = true;
};

// Writes NAME into `folder` with the ffmpeg image, as `clip` says.
RunResult makeTestClip(ContainerRunner &runner, const QString &folder, const QString &name, const TestClip &clip);

// A quick clip of 160x120 at 25 frames a second, `seconds` long.
inline RunResult makeTestClip(ContainerRunner &runner, const QString &folder, const QString &name, int seconds)
{
    TestClip clip;
    clip.seconds = seconds;
    return makeTestClip(runner, folder, name, clip);
}

// ffprobe's view of the file NAME in `folder` ("-show_format -show_streams" as JSON);
// empty when ffprobe fails.
QJsonObject probeMedia(ContainerRunner &runner, const QString &folder, const QString &name);

// The duration in seconds that a probeMedia result gives, or -1.
double probedDuration(const QJsonObject &probe);

// The codec names of a probeMedia result's streams, in stream order.
QStringList probedCodecs(const QJsonObject &probe);

// A video source at `folder`/slow.mkv that gives the first half of `clip`, then holds
// its pipe open: a remux of it runs until it is stopped, or its engine goes. The pipe's
// writer ends with the object.
class StallingSource
{
public:
    StallingSource(const QString &clip, const QString &folder);
    ~StallingSource();
    StallingSource(const StallingSource &) = delete;
    StallingSource &operator=(const StallingSource &) = delete;

    // The pipe's path, or empty when it could not be made or fed.
    QString path() const { return m_path; }

private:
    QString m_path;
    QProcess m_writer;
};

} // namespace corvalo::testing
