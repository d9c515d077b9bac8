#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace corvalo::testing {

// A folder with a stand-in `docker` (tests/support/fake-docker) and its scripts. The
// runner made by runner() searches only this folder, so the real client never runs.
class FakeDocker
{
public:
    FakeDocker();

    // The folder that holds `docker`; put it into a search path.
    QString binFolder() const;
    // A search path that finds the stand-in.
    QString searchPath() const;

    // The script played by every call without a script of its own, or by call `n`.
    void setScript(const QString &script);
    void setScript(int call, const QString &script);
    // Images the engine does not have ("kessaro/my-ffmpeg"), until a pull fetches them;
    // every other image is there.
    void setAbsent(const QStringList &images);
    // The script of every call with "--print" (a downloader asked for its file's name).
    void setPrintScript(const QString &script);
    // The script of every "pull" (Docker's lines of a quick pull when there is none).
    void setPullScript(const QString &script);
    // Images whose whole "image inspect" fails with an engine error (not "no such image").
    void setInspectFails(const QStringList &images);
    // Every "image inspect" hangs and ignores SIGTERM, as on an engine that hangs.
    void setInspectHangs();
    // The image commands ("image inspect ...", "pull ..."), one line each, in order.
    QStringList imageCalls() const;

    // Creates a file the scripts can wait for ("wait-file NAME").
    void release(const QString &name);
    // True once a script has made the file NAME ("mark NAME").
    bool marked(const QString &name) const;

    int callCount() const;
    // The arguments of call `call` as the screen built them: the runner's name for the
    // container of a job ("run --name corvalo-<uuid> ...") and the account it runs as
    // ("--user UID:GID -e HOME=/tmp", where the runner matches the host's) are left out.
    QStringList arguments(int call) const;
    // Every argument the stand-in got.
    QStringList rawArguments(int call) const;
    QString pathOf(int call) const;
    // The DOCKER_CONTEXT and DOCKER_HOST that call `call` had (empty when unset).
    QStringList engineOf(int call) const;

private:
    QTemporaryDir m_dir;
};

} // namespace corvalo::testing
