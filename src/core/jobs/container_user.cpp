#include "core/jobs/container_user.h"

#include <QStringList>
#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace corvalo {

std::optional<HostUser> hostUserToMatch()
{
#ifdef Q_OS_LINUX
    const HostUser user{static_cast<uint>(::getuid()), static_cast<uint>(::getgid())};
    if (user.uid != 0)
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

} // namespace corvalo
