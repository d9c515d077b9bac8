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

QStringList bindMount(const QString &hostFolder, const QString &containerFolder, bool readOnly)
{
    QString source = QStringLiteral("source=") + hostFolder;
    if (source.contains(u',') || source.contains(u'"'))
        source = u'"' + QString(source).replace(u'"', QStringLiteral("\"\"")) + u'"';
    QString value = QStringLiteral("type=bind,") + source + QStringLiteral(",target=") + containerFolder;
    if (readOnly)
        value += QStringLiteral(",readonly");
    return {QStringLiteral("--mount"), value};
}

QStringList folderCheck(const QString &folder, const QString &marker, const QString &image)
{
    // The marker's name is the script's argument, never part of its text.
    static const QString script = QStringLiteral(
        "stat -c %u:%g /corvalo-check || exit 3; "
        "if [ -n \"$1\" ]; then "
        "if [ -e \"/corvalo-check/$1\" ]; then echo found; else echo missing; fi; "
        "fi");
    QStringList arguments{QStringLiteral("run"), QStringLiteral("--rm"), QStringLiteral("--network"),
                          QStringLiteral("none")};
    arguments += bindMount(folder, QStringLiteral("/corvalo-check"), true);
    arguments += {QStringLiteral("--entrypoint"),
                  QStringLiteral("sh"),
                  image,
                  QStringLiteral("-c"),
                  script,
                  QStringLiteral("sh"),
                  marker};
    return arguments;
}

bool runOptionTakesValue(const QString &option)
{
    static const QStringList withValue{
        QStringLiteral("--name"),     QStringLiteral("-v"),         QStringLiteral("--volume"),
        QStringLiteral("--mount"),    QStringLiteral("-w"),         QStringLiteral("--workdir"),
        QStringLiteral("-u"),         QStringLiteral("--user"),     QStringLiteral("-e"),
        QStringLiteral("--env"),      QStringLiteral("--network"),  QStringLiteral("--entrypoint"),
        QStringLiteral("--platform"), QStringLiteral("--pull"),     QStringLiteral("-p"),
        QStringLiteral("--publish"),  QStringLiteral("--label"),    QStringLiteral("-l"),
        QStringLiteral("--env-file"), QStringLiteral("--memory"),   QStringLiteral("-m"),
        QStringLiteral("--cpus"),     QStringLiteral("--hostname"), QStringLiteral("-h"),
    };
    return withValue.contains(option);
}

namespace {
// The host folder and the rest of a "--mount" value that mountArguments() made:
// "type=bind,source=HOST,target=CONTAINER", the source possibly quoted ("" for ").
std::optional<std::pair<QString, QString>> bindSource(const QString &value)
{
    static const QString start = QStringLiteral("type=bind,");
    if (!value.startsWith(start))
        return std::nullopt;
    const QString rest = value.mid(start.size());
    static const QString quotedSource = QStringLiteral("\"source=");
    static const QString source = QStringLiteral("source=");
    if (rest.startsWith(quotedSource)) {
        QString host;
        for (qsizetype i = quotedSource.size(); i < rest.size(); ++i) {
            if (rest.at(i) != u'"') {
                host.append(rest.at(i));
            } else if (i + 1 < rest.size() && rest.at(i + 1) == u'"') {
                host.append(u'"');
                ++i;
            } else {
                return std::pair{host, rest.mid(i + 1)};
            }
        }
        return std::nullopt;
    }
    if (!rest.startsWith(source))
        return std::nullopt;
    const qsizetype end = rest.indexOf(u',');
    return std::pair{rest.mid(source.size(), end < 0 ? -1 : end - source.size()), end < 0 ? QString() : rest.mid(end)};
}

// The container folder of a mount's "target=CONTAINER" part (",target=/data").
QString targetOf(const QString &rest)
{
    static const QString target = QStringLiteral(",target=");
    return rest.startsWith(target) ? rest.mid(target.size()) : QString();
}
} // namespace

std::optional<QStringList>
remapMounts(const QStringList &arguments, const std::function<std::optional<QString>(const QString &)> &there,
            QString *unmapped,
            const std::function<std::optional<QStringList>(const QString &host, const QString &container)> &instead)
{
    QStringList remapped;
    qsizetype i = 0;
    for (; i < arguments.size(); ++i) {
        const QString &option = arguments.at(i);
        // The tool's own arguments follow the image; only the options before it mount.
        if (i > 0 && (!option.startsWith(u'-') || option == QStringLiteral("--")))
            break;
        const bool mount = (option == QStringLiteral("-v") || option == QStringLiteral("--mount"))
                           && i + 1 < arguments.size();
        if (!mount) {
            remapped.append(option);
            if (i > 0 && !option.contains(u'=') && runOptionTakesValue(option) && i + 1 < arguments.size())
                remapped.append(arguments.at(++i));
            continue;
        }
        const QString &value = arguments.at(++i);
        QString host;
        QString container;
        if (option == QStringLiteral("-v")) {
            // A host folder with ":" is mounted with "--mount": this one splits at its first.
            const qsizetype colon = value.indexOf(u':');
            host = value.left(colon);
            container = colon < 0 ? QString() : value.mid(colon + 1);
        } else if (const std::optional<std::pair<QString, QString>> bind = bindSource(value)) {
            host = bind->first;
            container = targetOf(bind->second);
        }
        if (host.isEmpty() || container.isEmpty()) {
            remapped += {option, value};
            continue;
        }
        if (instead) {
            if (const std::optional<QStringList> replaced = instead(host, container)) {
                remapped += *replaced;
                continue;
            }
        }
        const std::optional<QString> mapped = there(host);
        if (!mapped) {
            if (unmapped)
                *unmapped = host;
            return std::nullopt;
        }
        // Always as "--mount": an engine's machine that lacks the folder refuses the run,
        // where "-v" would make an empty folder there (as its root) and run on it.
        remapped += bindMount(*mapped, container);
    }
    remapped += arguments.mid(i);
    return remapped;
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
