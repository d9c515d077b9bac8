#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace corvalo {

// One remote path mapping: a folder as this computer sees it, and the same folder as the
// machine of another engine sees it ("/mnt/nas/videos" here is "/volume1/videos" there).
struct PathMapping
{
    QString local;
    QString remote;

    bool operator==(const PathMapping &other) const = default;
};

namespace mappings {

// The folder of an engine's machine that stands for `folder` of this computer, through
// the mapping whose local folder is the longest that holds it (the folder itself or one
// of its parents, compared whole name by whole name: "/mnt/nas" never holds
// "/mnt/nas2"). Nothing when no mapping holds it. Both paths are taken in their clean,
// absolute form; a relative `folder` is held by none.
std::optional<QString> translate(const QList<PathMapping> &table, const QString &folder);
// That mapping, in its clean form; nothing when no mapping holds `folder`.
std::optional<PathMapping> holding(const QList<PathMapping> &table, const QString &folder);

// A mapping that can be kept: both folders absolute, after cleaning ("/a/b/" is "/a/b").
// Empty when either is not: `why` then says which, in Thai.
std::optional<PathMapping> checked(const QString &local, const QString &remote, QString *why = nullptr);

// The table as kept in the preferences (a JSON array of {"local", "remote"}), and back;
// entries that are not mappings are left out.
QByteArray toJson(const QList<PathMapping> &table);
QList<PathMapping> fromJson(const QByteArray &json);

} // namespace mappings
} // namespace corvalo
