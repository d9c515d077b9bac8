#include "core/commands/docker.h"

namespace corvalo::commands {

QStringList engineInfo()
{
    return {QStringLiteral("info")};
}

QStringList runAs(uint uid, uint gid, const QList<uint> &groups)
{
    QStringList options{QStringLiteral("--user"), QStringLiteral("%1:%2").arg(uid).arg(gid)};
    for (const uint group : groups)
        options += {QStringLiteral("--group-add"), QString::number(group)};
    options += {QStringLiteral("-e"), QStringLiteral("HOME=/tmp")};
    return options;
}

QStringList mountArguments(const QString &hostFolder, const QString &containerFolder)
{
    if (!hostFolder.contains(u':'))
        return {QStringLiteral("-v"), hostFolder + u':' + containerFolder};

    QString source = QStringLiteral("source=") + hostFolder;
    if (source.contains(u',') || source.contains(u'"'))
        source = u'"' + QString(source).replace(u'"', QStringLiteral("\"\"")) + u'"';
    return {QStringLiteral("--mount"),
            QStringLiteral("type=bind,") + source + QStringLiteral(",target=") + containerFolder};
}

QString bareName(const QString &fileName)
{
    const bool needsPath = fileName.startsWith(u'-') || fileName.contains(u':');
    return needsPath ? QStringLiteral("./") + fileName : fileName;
}

QStringList runIn(const QString &hostFolder, const QString &containerFolder, const QString &image,
                  WorkingFolder workingFolder)
{
    QStringList arguments{QStringLiteral("run"), QStringLiteral("--rm")};
    arguments += mountArguments(hostFolder, containerFolder);
    if (workingFolder == WorkingFolder::Mount)
        arguments += {QStringLiteral("-w"), containerFolder};
    arguments += image;
    return arguments;
}

} // namespace corvalo::commands
