#pragma once

#include "core/platform/file_panels.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvalo {

class PreferencesStore;

// What a tool screen's pick button chooses: one file, several files or one folder, and
// the group of types its panel offers (none: any file). Files dropped onto the screen
// are taken by the same rule.
struct PickRule
{
    enum Kind {
        OneFile,
        SeveralFiles,
        Folder,
    };
    Kind kind = OneFile;
    std::optional<FileTypeGroup> types;
};

// What a drop onto a screen comes to: the paths it chooses, in the order dropped (empty
// when the drop is refused), and the notice that says what was refused.
struct DropVerdict
{
    QStringList chosen;
    std::optional<QString> notice;

    bool accepted() const { return !chosen.isEmpty(); }
    bool operator==(const DropVerdict &other) const = default;
};

namespace drops {

inline const QString busyNotice = QStringLiteral("กำลังทำงานอยู่ ยังรับไฟล์ไม่ได้");
inline const QString notSupportedNotice = QStringLiteral("ไฟล์นี้ไม่ใช่ไฟล์วิดีโอที่รองรับ");
inline const QString folderNotFileNotice = QStringLiteral("กรุณาวางไฟล์ ไม่ใช่โฟลเดอร์");
inline const QString fileNotFolderNotice = QStringLiteral("กรุณาวางโฟลเดอร์ ไม่ใช่ไฟล์");
inline const QString missingNotice = QStringLiteral("ไม่พบไฟล์ที่วาง");
// Several videos dropped with other things among them: the videos are taken.
inline const QString skippedNotice = QStringLiteral("ข้ามไฟล์ที่ไม่รองรับ %1 รายการ");

// True when the panel of `group` offers the file `path`: its extension is one of the
// group's, in any case ("CLIP.MP4" is an mp4). Any file when there is no group.
bool offers(const std::optional<FileTypeGroup> &group, const QString &path);

// Weighs dropped local paths by the screen's pick rule, as its panel would have let the
// user choose them. While the screen is busy every drop is refused. One file or one
// folder: the first path the panel would offer. Several files: every path it would
// offer, with a notice for those left out. A drop that chooses nothing is refused with
// the reason of its first path (a folder where files are wanted, a file where a folder
// is, a file of another type, a path that is gone). No paths: nothing at all.
DropVerdict weigh(const QStringList &paths, const PickRule &rule, bool busy);

} // namespace drops

// The folder each screen's panels open in: the one the user used last on that screen,
// kept in the preferences under PreferencesStore::lastFolderKey(place).
namespace places {

// The folder last used at `place` while it is still a folder; nothing before the first use.
std::optional<QString> lastFolder(const PreferencesStore &store, const QString &place);

// Keeps the folder of `path` (`path` itself when it is a folder) as the last used at
// `place`. Remembering is a convenience: a store that cannot write keeps nothing and
// the choice goes on.
QCoro::Task<> remember(PreferencesStore *store, QString place, QString path);

} // namespace places

} // namespace corvalo
