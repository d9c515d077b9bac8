/*
 * Answers at once in place of file panels and a credential store: panels report a cancelled
 * choice, reading finds no secret and removing succeeds, while writing throws Failure.
 */
#include "core/platform/absent_adapters.h"

#include "core/failure.h"

namespace corvalo {

QCoro::Task<std::optional<QString>> AbsentFilePanels::openFile(std::optional<FileTypeGroup>, std::optional<QString>)
{
    co_return std::nullopt;
}

QCoro::Task<QStringList> AbsentFilePanels::openFiles(std::optional<FileTypeGroup>, std::optional<QString>)
{
    co_return QStringList();
}

QCoro::Task<std::optional<QString>> AbsentFilePanels::saveFile(FileTypeGroup, QString, std::optional<QString>)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> AbsentFilePanels::chooseFolder(std::optional<QString>)
{
    co_return std::nullopt;
}

QCoro::Task<> AbsentCredentialStore::write(QString, QString)
{
    throw Failure(QStringLiteral("the secure credential store is not available"));
    // Never reached, but it makes the body a coroutine: the Failure is kept in the task and thrown
    // where it is awaited.
    co_return;
}

QCoro::Task<std::optional<QString>> AbsentCredentialStore::read(QString)
{
    co_return std::nullopt;
}

QCoro::Task<> AbsentCredentialStore::remove(QString)
{
    co_return;
}

} // namespace corvalo
