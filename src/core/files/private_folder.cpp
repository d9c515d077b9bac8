#include "core/files/private_folder.h"

#include "core/failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QUuid>

namespace corvalo::files {

namespace {

constexpr QFile::Permissions ownerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions ownerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;

const QString lockSuffix = QStringLiteral(".lock");

// The lock that says a folder is in use, held by the program that uses it. No age makes
// it stale: only a holder that is no longer running (or a computer started since) does.
std::unique_ptr<QLockFile> lockOf(const QString &folder)
{
    auto lock = std::make_unique<QLockFile>(folder + lockSuffix);
    lock->setStaleLockTime(0);
    return lock;
}

// Makes the root owner-only as well, so that not even the folders' names show.
void ensureRoot(const QString &root)
{
    const QFileInfo info(root);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        throw Failure(QStringLiteral("cannot use %1 for private files: it is not a folder").arg(root));
    if (!info.exists()) {
        QDir().mkpath(QFileInfo(root).path());
        if (!QDir().mkdir(root, ownerOnlyFolder) && !QFileInfo(root).isDir())
            throw Failure(QStringLiteral("cannot make the folder %1").arg(root));
    }
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    if ((QFile::permissions(root) & others) && !QFile::setPermissions(root, ownerOnlyFolder))
        throw Failure(QStringLiteral("cannot make %1 private").arg(root));
}

} // namespace

QString privateFoldersRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/private");
}

PrivateFolder::PrivateFolder()
{
    const QString root = privateFoldersRoot();
    ensureRoot(root);
    const QString path = root + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The lock first: a cleanup that runs meanwhile never meets the folder unlocked.
    std::unique_ptr<QLockFile> lock = lockOf(path);
    if (!lock->tryLock(0))
        throw Failure(QStringLiteral("cannot lock the private folder %1").arg(path));
    if (!QDir().mkdir(path, ownerOnlyFolder))
        throw Failure(QStringLiteral("cannot make the private folder %1").arg(path));
    m_lock = std::move(lock);
    m_path = path;
}

PrivateFolder::~PrivateFolder()
{
    // Whatever cannot be removed now (a file a container's root made in a folder of
    // its own) waits for the next start, which finds the folder unlocked.
    QDir(m_path).removeRecursively();
    m_lock->unlock();
}

void PrivateFolder::write(const QString &name, const QByteArray &contents) const
{
    QFile file(m_path + u'/' + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnlyFile))
        throw Failure(QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()));
    const bool whole = file.write(contents) == contents.size() && file.flush();
    const QString error = file.errorString();
    file.close();
    if (!whole) {
        file.remove();
        throw Failure(QStringLiteral("cannot write %1: %2").arg(file.fileName(), error));
    }
}

int removeLeftPrivateFolders()
{
    const QDir root(privateFoldersRoot());
    if (!root.exists())
        return 0;
    int removed = 0;
    // A link is nothing the program made: it is left alone, and so is where it points.
    const QStringList folders = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &name : folders) {
        const std::unique_ptr<QLockFile> lock = lockOf(root.filePath(name));
        if (!lock->tryLock(0))
            continue; // a running program's
        removed += QDir(root.filePath(name)).removeRecursively() ? 1 : 0;
    } // each lock is released, and its file removed, as it goes
    // The locks of folders that are gone already (a program killed between the two).
    const QStringList locks = root.entryList({QStringLiteral("*") + lockSuffix}, QDir::Files | QDir::Hidden);
    for (const QString &name : locks) {
        const QString folder = root.filePath(name.chopped(lockSuffix.size()));
        // Taken when no one holds it, and removed again as the lock goes.
        if (!QFileInfo::exists(folder))
            lockOf(folder)->tryLock(0);
    }
    return removed;
}

} // namespace corvalo::files
