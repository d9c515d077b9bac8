#include "support/test_services.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace corvalo::testing {

QStringList RecordingNotices::texts() const
{
    QStringList result;
    for (const Shown &notice : shown)
        result.append(notice.text);
    return result;
}

QCoro::Task<std::optional<QString>> ScriptedFilePanels::openFile(std::optional<FileTypeGroup> group,
                                                                 std::optional<QString> startFolder)
{
    groupsAsked.append(group);
    startFolders.append(startFolder);
    co_return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.dequeue();
}

QCoro::Task<QStringList> ScriptedFilePanels::openFiles(std::optional<FileTypeGroup> group,
                                                       std::optional<QString> startFolder)
{
    groupsAsked.append(group);
    startFolders.append(startFolder);
    co_return filesAnswers.isEmpty() ? QStringList() : filesAnswers.dequeue();
}

QCoro::Task<std::optional<QString>> ScriptedFilePanels::saveFile(FileTypeGroup group, QString suggestedName,
                                                                 std::optional<QString> startFolder)
{
    groupsAsked.append(group);
    suggestedNames.append(suggestedName);
    startFolders.append(startFolder);
    co_return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.dequeue();
}

QCoro::Task<std::optional<QString>> ScriptedFilePanels::chooseFolder(std::optional<QString> startFolder)
{
    startFolders.append(startFolder);
    co_return folderAnswers.isEmpty() ? std::nullopt : folderAnswers.dequeue();
}

TestServices::TestServices(ContainerRunner::SearchPath searchPath)
    : preferences(PreferencesStore::atFile(folder.filePath(QStringLiteral("preferences.ini"))))
    , spine(std::move(searchPath))
{
    services.settings = Settings::defaults();
    services.preferences = preferences.get();
    services.panels = &panels;
    services.notices = &notices;
    services.urls = &urls;
    spine.lendTo(services);
    services.navigator = &navigator;
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    // Sleeps in the event loop between checks, so that child processes get the CPU.
    QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    if (!done()) {
        poll.start();
        loop.exec();
    }
    return done();
}

} // namespace corvalo::testing
