#pragma once

#include "core/navigator.h"
#include "core/services.h"
#include "core/platform/file_panels.h"
#include "core/platform/notices.h"
#include "core/platform/url_opener.h"
#include "core/session/preferences_store.h"
#include "core/jobs/job_spine.h"

#include <QList>
#include <QQueue>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>

#include <exception>
#include <memory>
#include <optional>

namespace corvalo::testing {

// Keeps every notice instead of showing it.
class RecordingNotices : public Notices
{
public:
    struct Shown
    {
        QString text;
        std::optional<QColor> background;
    };
    void show(const QString &text, std::optional<QColor> background = std::nullopt) override
    {
        shown.append({text, background});
    }
    QStringList texts() const;
    QList<Shown> shown;
};

// Answers the panels from queues the test fills; an empty queue answers "cancelled".
class ScriptedFilePanels : public FilePanels
{
public:
    QCoro::Task<std::optional<QString>> openFile(std::optional<FileTypeGroup> group,
                                                 std::optional<QString> startFolder) override;
    QCoro::Task<QStringList> openFiles(std::optional<FileTypeGroup> group, std::optional<QString> startFolder) override;
    QCoro::Task<std::optional<QString>> saveFile(FileTypeGroup group, QString suggestedName,
                                                 std::optional<QString> startFolder) override;
    QCoro::Task<std::optional<QString>> chooseFolder(std::optional<QString> startFolder) override;

    QQueue<std::optional<QString>> fileAnswers;   // openFile, saveFile
    QQueue<QStringList> filesAnswers;             // openFiles
    QQueue<std::optional<QString>> folderAnswers; // chooseFolder

    // What the program asked for, in order: the type groups (not for folders), the
    // suggested names (saving), and the start folders of every panel.
    QList<std::optional<FileTypeGroup>> groupsAsked;
    QStringList suggestedNames;
    QList<std::optional<QString>> startFolders;
};

class RecordingUrlOpener : public UrlOpener
{
public:
    bool canOpen(const QUrl &url) const override { return openable && url.isValid(); }
    void open(const QUrl &url) override { opened.append(url); }
    void reveal(const QString &path) override { revealed.append(path); }
    bool openable = true;
    QList<QUrl> opened;
    QStringList revealed;
};

// Records page replacements instead of making pages.
class RecordingNavigator : public Navigator
{
public:
    bool isShown(const QObject *part) const override
    {
        const QObject *widget = widgetOf(part);
        return widget && shown.contains(widget);
    }
    bool replace(const QObject *part, Page page) override
    {
        if (!isShown(part))
            return false;
        replaced.append(page);
        return true;
    }
    QList<const QObject *> shown;
    QList<Page> replaced;
};

// The adapters of a test: a temporary preferences file, scripted panels, recorded
// notices and navigation, and the real rooms of a job over the given search path.
class TestServices
{
public:
    explicit TestServices(ContainerRunner::SearchPath searchPath = toolSearchPath);

    Services services;
    QTemporaryDir folder;
    std::unique_ptr<PreferencesStore> preferences;
    ScriptedFilePanels panels;
    RecordingNotices notices;
    RecordingUrlOpener urls;
    RecordingNavigator navigator;
    JobSpine spine;
    ContainerRunner &runner = spine.runner;
    SessionJobs &jobs = spine.jobs;
    ToolImages &images = spine.images;
    ContainerUser &user = spine.user;
};

// Runs the event loop until `done` holds or `timeoutMs` passes; returns `done()`.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000);

namespace detail {
template<class T>
QCoro::Task<> awaitInto(QCoro::Task<T> task, std::optional<T> *value, std::exception_ptr *error, bool *done)
{
    try {
        value->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}
inline QCoro::Task<> awaitVoid(QCoro::Task<> task, std::exception_ptr *error, bool *done)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}
} // namespace detail

// Runs the event loop until the task has finished and yields its result, rethrowing
// what it threw (QCoro::waitFor does not return when the task throws).
template<class T>
T await(QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::awaitInto(std::move(task), &value, &error, &done);
    waitUntil([&] { return done; }, 24 * 3600 * 1000);
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}
inline void await(QCoro::Task<> task)
{
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::awaitVoid(std::move(task), &error, &done);
    waitUntil([&] { return done; }, 24 * 3600 * 1000);
    if (error)
        std::rethrow_exception(error);
}

} // namespace corvalo::testing
