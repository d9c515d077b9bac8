/*
 * Decides which dropped paths a screen takes, and keeps the folder its panels open in. weigh()
 * puts each path through refusal(), which looks at the disk first and at the type group last, then
 * gathers the accepted paths and at most one notice. remember() writes the folder that
 * lastFolder() later reads back under the same key.
 */
#include "core/picking.h"

#include "core/failure.h"
#include "core/paths.h"
#include "core/session/preferences_store.h"

#include <QFileInfo>

namespace corvalo {

namespace drops {

bool offers(const std::optional<FileTypeGroup> &group, const QString &path)
{
    // mid(1) drops the dot, as the group lists "mp4" and not ".mp4". A name without an extension
    // matches no group.
    if (!group)
        return true;
    const QString extension = paths::extension(paths::baseName(path)).mid(1);
    return !extension.isEmpty() && group->extensions.contains(extension, Qt::CaseInsensitive);
}

namespace {

// Why the panel of `rule` would not have offered `path`; nothing when it would.
std::optional<QString> refusal(const QString &path, const PickRule &rule)
{
    const QFileInfo info(path);
    if (rule.kind == PickRule::Folder) {
        if (info.isDir())
            return std::nullopt;
        return info.isFile() ? fileNotFolderNotice : missingNotice;
    }
    if (info.isDir())
        return folderNotFileNotice;
    if (!info.isFile())
        return missingNotice;
    if (!offers(rule.types, path))
        return notSupportedNotice;
    return std::nullopt;
}

} // namespace

DropVerdict weigh(const QStringList &paths, const PickRule &rule, bool busy)
{
    // Tested before busy, so that an empty drop gives no notice even while the screen works.
    if (paths.isEmpty())
        return {};
    if (busy)
        return {{}, busyNotice};
    DropVerdict verdict;
    std::optional<QString> firstRefusal;
    qsizetype refused = 0;
    for (const QString &path : paths) {
        if (const std::optional<QString> why = refusal(path, rule)) {
            if (!firstRefusal)
                firstRefusal = why;
            ++refused;
            continue;
        }
        verdict.chosen.append(path);
        if (rule.kind != PickRule::SeveralFiles)
            break; // the first one the panel would offer
    }
    // Refusals ahead of the one accepted path stay silent for OneFile and Folder. For
    // SeveralFiles, two videos and one text file give two paths and a notice counting 1.
    if (verdict.chosen.isEmpty())
        verdict.notice = firstRefusal;
    else if (rule.kind == PickRule::SeveralFiles && refused > 0)
        verdict.notice = skippedNotice.arg(refused);
    return verdict;
}

} // namespace drops

namespace places {

std::optional<QString> lastFolder(const PreferencesStore &store, const QString &place)
{
    const std::optional<QString> folder = store.textValue(PreferencesStore::lastFolderKey(place));
    // The folder may have been removed since it was kept.
    if (!folder || folder->isEmpty() || !QFileInfo(*folder).isDir())
        return std::nullopt;
    return folder;
}

QCoro::Task<> remember(PreferencesStore *store, QString place, QString path)
{
    // Named, not temporaries of the co_await: GCC 12 destroys such temporaries twice.
    const QString key = PreferencesStore::lastFolderKey(place);
    const QString folder = QFileInfo(path).isDir() ? path : paths::parentFolder(path);
    try {
        co_await store->setText(key, folder);
    } catch (const Failure &) {
        // The panels open where the desktop chooses next time.
    }
}

} // namespace places

} // namespace corvalo
