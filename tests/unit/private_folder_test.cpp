// The private folders where a job's secrets wait for its container: under the user's
// cache folder, owner-only from the moment they exist, gone with their step; and at a
// start, those of a program that died are removed while a running program's stay.

#include "core/failure.h"
#include "core/files/private_folder.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvalo;
using namespace corvalo::testing;

namespace {
// The permission bits of a path, as `ls -l` shows them.
mode_t modeOf(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : mode_t(-1);
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}
} // namespace

class PrivateFolderTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_cache;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_cache.isValid());
        qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
    }

    void cleanup() { QDir(files::privateFoldersRoot()).removeRecursively(); }

    void ownerOnlyFromTheStartAndGoneWithItsStep()
    {
        // Whatever the account's umask lets through, the folders and files are its own.
        const mode_t umaskBefore = ::umask(0);
        auto folder = std::make_unique<files::PrivateFolder>();
        folder->write(QStringLiteral("yt-dlp.conf"), "--proxy 'http://u:pw@h:1'\n");
        ::umask(umaskBefore);

        const QString root = files::privateFoldersRoot();
        QVERIFY2(root.startsWith(m_cache.path() + u'/'), qPrintable(root));
        QCOMPARE(QFileInfo(folder->path()).path(), root);
        QCOMPARE(modeOf(root), mode_t(0700));
        QCOMPARE(modeOf(folder->path()), mode_t(0700));
        QCOMPARE(modeOf(folder->path() + QStringLiteral("/yt-dlp.conf")), mode_t(0600));
        QCOMPARE(readFile(folder->path() + QStringLiteral("/yt-dlp.conf")), QByteArray("--proxy 'http://u:pw@h:1'\n"));
        // Nothing is written through what stands there already (a link put in its place).
        QVERIFY_THROWS_EXCEPTION(Failure, folder->write(QStringLiteral("yt-dlp.conf"), "x"));

        const QString path = folder->path();
        folder.reset();
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(entriesOf(root), QStringList()); // its lock went with it
    }

    void aRootOthersMayOpenIsMadeOwnerOnly()
    {
        const QString root = files::privateFoldersRoot();
        QVERIFY(QDir().mkpath(root));
        QVERIFY(QFile::setPermissions(root, QFile::Permissions(0x7755)));
        files::PrivateFolder folder;
        QCOMPARE(modeOf(root), mode_t(0700));
    }

    void whatAProgramThatDiedLeftGoesAtTheNextStart()
    {
        // This program's folder, in use: it stays.
        const files::PrivateFolder mine;
        // Another program's, which was killed in the middle of its step: a child process
        // makes one, writes its secret, and ends without removing anything.
        const pid_t child = ::fork();
        if (child == 0) {
            const auto *left = new files::PrivateFolder;
            left->write(QStringLiteral("cookies.txt"), "secret");
            ::_exit(0);
        }
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        const QString root = files::privateFoldersRoot();
        QCOMPARE(entriesOf(root).size(), 4); // two folders, two locks

        QCOMPARE(files::removeLeftPrivateFolders(), 1);
        const QString name = QFileInfo(mine.path()).fileName();
        QCOMPARE(entriesOf(root), (QStringList{name, name + QStringLiteral(".lock")}));
        QCOMPARE(files::removeLeftPrivateFolders(), 0);
    }
};

QTEST_GUILESS_MAIN(PrivateFolderTest)
#include "private_folder_test.moc"
