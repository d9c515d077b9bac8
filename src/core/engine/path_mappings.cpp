#include "core/engine/path_mappings.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace corvalo::mappings {

namespace {
// The clean absolute form of a path; empty when it is not absolute.
QString cleanAbsolute(const QString &path)
{
    if (!path.startsWith(u'/'))
        return {};
    return QDir::cleanPath(path);
}

// True when `folder` is `parent` or lies under it, name by name.
bool holds(const QString &parent, const QString &folder)
{
    if (folder == parent)
        return true;
    if (parent == QStringLiteral("/"))
        return true;
    return folder.startsWith(parent) && folder.at(parent.size()) == u'/';
}
} // namespace

std::optional<PathMapping> holding(const QList<PathMapping> &table, const QString &folder)
{
    const QString clean = cleanAbsolute(folder);
    if (clean.isEmpty())
        return std::nullopt;
    std::optional<PathMapping> best;
    for (const PathMapping &mapping : table) {
        const QString local = cleanAbsolute(mapping.local);
        const QString remote = cleanAbsolute(mapping.remote);
        if (local.isEmpty() || remote.isEmpty() || !holds(local, clean))
            continue;
        if (!best || local.size() > best->local.size())
            best = PathMapping{local, remote};
    }
    return best;
}

std::optional<QString> translate(const QList<PathMapping> &table, const QString &folder)
{
    const std::optional<PathMapping> best = holding(table, folder);
    if (!best)
        return std::nullopt;
    const QString clean = cleanAbsolute(folder);
    const QString rest = best->local == QStringLiteral("/") ? clean.mid(1) : clean.mid(best->local.size() + 1);
    if (rest.isEmpty())
        return best->remote;
    return best->remote == QStringLiteral("/") ? u'/' + rest : best->remote + u'/' + rest;
}

std::optional<PathMapping> checked(const QString &local, const QString &remote, QString *why)
{
    const QString here = cleanAbsolute(local.trimmed());
    const QString there = cleanAbsolute(remote.trimmed());
    if (here.isEmpty() || there.isEmpty()) {
        if (why)
            *why = here.isEmpty() ? QStringLiteral("โฟลเดอร์บนเครื่องนี้ต้องขึ้นต้นด้วย / (เช่น /mnt/nas/videos)")
                                  : QStringLiteral("โฟลเดอร์บนเครื่องนั้นต้องขึ้นต้นด้วย / (เช่น /volume1/videos)");
        return std::nullopt;
    }
    return PathMapping{here, there};
}

QByteArray toJson(const QList<PathMapping> &table)
{
    QJsonArray list;
    for (const PathMapping &mapping : table)
        list.append(QJsonObject{{QStringLiteral("local"), mapping.local}, {QStringLiteral("remote"), mapping.remote}});
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

QList<PathMapping> fromJson(const QByteArray &json)
{
    QList<PathMapping> table;
    for (const QJsonValue &value : QJsonDocument::fromJson(json).array()) {
        const QJsonObject entry = value.toObject();
        if (const std::optional<PathMapping> mapping = checked(entry.value(QStringLiteral("local")).toString(),
                                                               entry.value(QStringLiteral("remote")).toString()))
            table.append(*mapping);
    }
    return table;
}

} // namespace corvalo::mappings
