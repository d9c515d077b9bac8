#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace corvalo {

// The account the program runs as on the host.
struct HostUser
{
    uint uid = 0;
    uint gid = 0;
    // The account's supplementary groups (its primary group left out): a folder the user
    // may write only through one of them stays writable to the container.
    QList<uint> groups;

    bool operator==(const HostUser &other) const = default;
};

// The account whose files the tools' containers must make, when that takes anything:
// on Linux, the program's own account (with its groups) unless it is root. On macOS the engine runs in a
// virtual machine whose file sharing gives every file the user's owner already, and a
// program run as root owns what root's containers write; both yield nothing.
std::optional<HostUser> hostUserToMatch();

// Whether the engine that wrote `engineInfo` (what `docker info` printed) runs its
// containers as the host's root, so that files they write into a mounted folder belong
// to root: a rootful podman ("rootless: false" in its report) or a Docker Engine that
// is neither rootless (" rootless" among its security options) nor Docker Desktop's
// virtual machine. Empty when the report names neither kind of engine.
std::optional<bool> containersRunAsHostRoot(QStringView engineInfo);

class ContainerRunner;
class Job;

// Whose account a tool's container runs as. On an engine whose containers run as the
// host's root (the Docker Engine, rootful podman), everything a tool writes into a
// mounted folder would belong to root, so every `docker run` then runs as the host
// account: "--user UID:GID", "--group-add GID" for each supplementary group and
// "-e HOME=/tmp" (commands::runAs()), right after "run". The engine's kind comes from
// `docker info`: the start-up check hands over the report it read anyway
// (learnEngine()); otherwise a job asks before its first container, bounded by
// queryMilliseconds and stopped with the job. Only a report that names the kind is
// kept: an engine that did not answer, or a report of neither kind, is asked again by
// the next job (that run adds nothing: no guess).
class ContainerUser : public QObject
{
    Q_OBJECT
public:
    // How long `docker info` has to answer before the run goes on without it.
    static constexpr int queryMilliseconds = 10000;

    // Runs every `docker run` of `runner` through options() from now on.
    explicit ContainerUser(ContainerRunner &runner, QObject *parent = nullptr);

    // The host account whose files the containers must make (hostUserToMatch() by
    // default); without one nothing is asked or added.
    void setHostUser(std::optional<HostUser> user);
    // What `docker info` printed, from a caller that asked it anyway.
    void learnEngine(const QString &engineInfo);
    // Another engine was chosen: its kind is asked afresh.
    void forgetEngine();

    // `arguments` of a `docker run` with the options that run it as the host account
    // inserted after "run", where they are needed; other commands unchanged.
    QCoro::Task<QStringList> options(QStringList arguments, Job *job);

private:
    ContainerRunner &m_runner;
    std::optional<HostUser> m_hostUser = hostUserToMatch();
    // Whether the engine's containers run as the host's root, once a report said so.
    std::optional<bool> m_runsAsHostRoot;
};

} // namespace corvalo
