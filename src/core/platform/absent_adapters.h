#pragma once

#include "core/jobs/job_spine.h"
#include "core/navigator.h"
#include "core/platform/desktop_notifier.h"
#include "core/platform/file_panels.h"
#include "core/platform/notices.h"
#include "core/platform/url_opener.h"
#include "core/record/resumption.h"
#include "core/record/work_record.h"
#include "core/session/credential_store.h"
#include "core/session/preferences_store.h"

#include <memory>

namespace corvalo {

// Stand-ins for adapters that could not be registered at start-up, so that the program
// never checks an adapter for null: each does nothing, or fails as the missing service
// would, with a description.

// Every panel is cancelled.
class AbsentFilePanels : public FilePanels
{
public:
    QCoro::Task<std::optional<QString>> openFile(std::optional<FileTypeGroup> group,
                                                 std::optional<QString> startFolder) override;
    QCoro::Task<QStringList> openFiles(std::optional<FileTypeGroup> group, std::optional<QString> startFolder) override;
    QCoro::Task<std::optional<QString>> saveFile(FileTypeGroup group, QString suggestedName,
                                                 std::optional<QString> startFolder) override;
    QCoro::Task<std::optional<QString>> chooseFolder(std::optional<QString> startFolder) override;
};

// Notices go nowhere.
class AbsentNotices : public Notices
{
public:
    void show(const QString &, std::optional<QColor> = std::nullopt) override {}
};

// Desktop notifications go nowhere.
class AbsentDesktopNotifier : public DesktopNotifier
{
public:
    void notify(const QString &, const QString &) override {}
};

// No address can be opened and nothing is shown.
class AbsentUrlOpener : public UrlOpener
{
public:
    bool canOpen(const QUrl &) const override { return false; }
    void open(const QUrl &) override {}
    void reveal(const QString &) override {}
};

// Holds no secret; storing one fails with "the secure credential store is not available".
class AbsentCredentialStore : public CredentialStore
{
public:
    QCoro::Task<> write(QString entry, QString secret) override;
    QCoro::Task<std::optional<QString>> read(QString entry) override;
    QCoro::Task<> remove(QString entry) override;
};

// No page is shown and none can be replaced.
class AbsentNavigator : public Navigator
{
public:
    bool isShown(const QObject *) const override { return false; }
    bool replace(const QObject *, Page) override { return false; }
};

// One of each, owned by a set of services.
struct AbsentAdapters
{
    std::unique_ptr<PreferencesStore> preferences = PreferencesStore::unavailable();
    AbsentCredentialStore credentials;
    AbsentFilePanels panels;
    AbsentNotices notices;
    AbsentDesktopNotifier notifier;
    AbsentUrlOpener urls;
    JobSpine spine;
    WorkRecord record;                                        // keeps nothing
    Resumption resumption{record, spine.runner, credentials}; // offers nothing
    AbsentNavigator navigator;
};

} // namespace corvalo
