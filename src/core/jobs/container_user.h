#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace corvalo {

// The account the program runs as on the host.
struct HostUser
{
    uint uid = 0;
    uint gid = 0;

    bool operator==(const HostUser &other) const = default;
};

// The account whose files the tools' containers must make, when that takes anything:
// on Linux, the program's own account unless it is root. On macOS the engine runs in a
// virtual machine whose file sharing gives every file the user's owner already, and a
// program run as root owns what root's containers write; both yield nothing.
std::optional<HostUser> hostUserToMatch();

// Whether the engine that wrote `engineInfo` (what `docker info` printed) runs its
// containers as the host's root, so that files they write into a mounted folder belong
// to root: a rootful podman ("rootless: false" in its report) or a Docker Engine that
// is neither rootless (" rootless" among its security options) nor Docker Desktop's
// virtual machine. Empty when the report names neither kind of engine.
std::optional<bool> containersRunAsHostRoot(QStringView engineInfo);

} // namespace corvalo
