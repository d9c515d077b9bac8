#include "core/jobs/container_user.h"

#include "core/commands/docker.h"
#include "core/jobs/container_runner.h"

#include <QPointer>
#include <QStringList>
#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <grp.h>
#include <unistd.h>

#include <vector>
#endif

namespace corvalo {

std::optional<HostUser> hostUserToMatch()
{
#ifdef Q_OS_LINUX
    HostUser user{static_cast<uint>(::getuid()), static_cast<uint>(::getgid()), {}};
    if (user.uid == 0)
        return std::nullopt;
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> groups(static_cast<size_t>(count));
        const int read = ::getgroups(count, groups.data());
        for (int i = 0; i < read; ++i) {
            const uint group = static_cast<uint>(groups[static_cast<size_t>(i)]);
            if (group != user.gid && !user.groups.contains(group))
                user.groups.append(group);
        }
    }
    return user;
#endif
    return std::nullopt;
}

std::optional<bool> containersRunAsHostRoot(QStringView engineInfo)
{
    bool dockerReport = false;
    bool inSecurityOptions = false;
    for (QStringView line : engineInfo.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringView item = line.trimmed();
        // podman (and its docker command) reports as YAML: host.security.rootless.
        if (item.startsWith(u"rootless:"))
            return item.mid(9).trimmed() != u"true";
        // The Docker Engine's report: "Server Version: ...", then the security options
        // one an indented line each (" rootless" for a rootless daemon).
        if (line.startsWith(u" Server Version:"))
            dockerReport = true;
        if (line.startsWith(u" Security Options:")) {
            inSecurityOptions = true;
            continue;
        }
        if (inSecurityOptions) {
            if (line.startsWith(u"  ")) {
                if (item == u"rootless")
                    return false;
                continue;
            }
            inSecurityOptions = false;
        }
        // Docker Desktop (also on Linux) runs its engine in a virtual machine whose file
        // sharing maps every file to the user.
        if (line.startsWith(u" Operating System:") && item.contains(u"Docker Desktop"))
            return false;
    }
    if (dockerReport)
        return true;
    return std::nullopt;
}

ContainerUser::ContainerUser(ContainerRunner &runner, QObject *parent)
    : QObject(parent)
    , m_runner(runner)
{
    runner.addPreparation(this, [this](QStringList arguments, Job *job) { return options(std::move(arguments), job); });
}

void ContainerUser::setHostUser(std::optional<HostUser> user)
{
    m_hostUser = std::move(user);
}

void ContainerUser::forgetEngine()
{
    m_runsAsHostRoot.reset();
}

void ContainerUser::learnEngine(const QString &engineInfo)
{
    if (const std::optional<bool> asRoot = containersRunAsHostRoot(engineInfo))
        m_runsAsHostRoot = asRoot;
}

QCoro::Task<QStringList> ContainerUser::options(QStringList arguments, Job *job)
{
    // On another machine's engine this computer's account means nothing: the engine
    // choice runs its containers as the owner of the mapped folder there.
    if (!m_hostUser || arguments.value(0) != QLatin1String("run") || m_runner.isRemote())
        co_return arguments;
    const HostUser user = *m_hostUser;
    if (!m_runsAsHostRoot) {
        QPointer<ContainerUser> self(this);
        // The run's own start reports an engine that cannot be reached, so a question
        // without an answer only means asking again next time. A stop of the job ends
        // the question too (JobStopped passes through).
        try {
            const QStringList info = commands::engineInfo();
            const RunResult result = co_await m_runner.runToCompletion(info, job, queryMilliseconds);
            if (self && result.exitCode == 0)
                learnEngine(result.standardOutput);
        } catch (const Failure &) {
        }
        if (!self)
            co_return arguments;
    }
    if (m_runsAsHostRoot.value_or(false)) {
        const QStringList added = commands::runAs(user.uid, user.gid, user.groups);
        for (qsizetype i = 0; i < added.size(); ++i)
            arguments.insert(1 + i, added.at(i));
    }
    co_return arguments;
}

} // namespace corvalo
