// The table of tools against the image folders: every folder under images/ that holds a
// Dockerfile is the image of one tool, kessaro/<folder>, and the scripts that build and
// publish the images list exactly those folders, here and in a tree of their own where
// some folders are no image.

#include "core/tools/tools.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using corvalo::testing::writeFile;

namespace {

const QString sourceDir = QStringLiteral(CORVALO_SOURCE_DIR);

// The folders under images/ that hold a Dockerfile, sorted.
QStringList imageFolders()
{
    const QDir images(sourceDir + QStringLiteral("/images"));
    QStringList folders;
    for (const QString &folder : images.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (QFileInfo::exists(images.filePath(folder + QStringLiteral("/Dockerfile"))))
            folders.append(folder);
    return folders;
}

} // namespace

class ToolImagesTableTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_tree;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(!imageFolders().isEmpty());
        // The two scripts beside four folders, of which only two hold a Dockerfile: a
        // fallback recipe alone, or no recipe, makes no image.
        QVERIFY(m_tree.isValid());
        const QDir root(m_tree.path());
        for (const char *folder : {"scripts", "images/my-b", "images/my-a", "images/my-fallback-only", "images/notes"})
            QVERIFY(root.mkpath(QLatin1String(folder)));
        for (const char *file : {"images/my-a/Dockerfile", "images/my-b/Dockerfile",
                                 "images/my-fallback-only/Dockerfile.standin", "images/notes/README.md"})
            writeFile(root.filePath(QLatin1String(file)), "FROM scratch\n");
        for (const char *script : {"scripts/local-engine", "images/publish"})
            QVERIFY(QFile::copy(sourceDir + u'/' + QLatin1String(script), root.filePath(QLatin1String(script))));
    }

    void everyImageFolderIsOneToolOfTheTable()
    {
        QStringList tableFolders;
        for (const QString &image : corvalo::tools::images()) {
            const QString folder = corvalo::tools::folderOf(image);
            QCOMPARE(image, QStringLiteral("kessaro/") + folder);
            tableFolders.append(folder);
        }
        // Sorted lists rather than sets: a tool listed twice fails too.
        tableFolders.sort();
        QCOMPARE(tableFolders, imageFolders());
    }

    void scriptsListTheImageFolders_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QStringList>("expected");
        const QStringList localEngine{QStringLiteral("scripts/local-engine"), QStringLiteral("images")};
        const QStringList publish{QStringLiteral("images/publish"), QStringLiteral("--list")};
        const QStringList treeImages{QStringLiteral("my-a"), QStringLiteral("my-b")};
        QTest::newRow("local engine") << sourceDir << localEngine << imageFolders();
        QTest::newRow("publish") << sourceDir << publish << imageFolders();
        QTest::newRow("local engine, folders without a Dockerfile") << m_tree.path() << localEngine << treeImages;
        QTest::newRow("publish, folders without a Dockerfile") << m_tree.path() << publish << treeImages;
    }

    void scriptsListTheImageFolders()
    {
        QFETCH(QString, root);
        QFETCH(QStringList, command);
        QFETCH(QStringList, expected);
        QProcess script;
        script.setWorkingDirectory(root);
        script.start(QStringLiteral("bash"), command);
        QVERIFY(script.waitForFinished(30000));
        const QByteArray errors = script.readAllStandardError();
        QVERIFY2(script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0, errors.constData());
        QCOMPARE(errors, QByteArray());
        QStringList listed = QString::fromUtf8(script.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        listed.sort();
        QCOMPARE(listed, expected);
    }
};

QTEST_GUILESS_MAIN(ToolImagesTableTest)
#include "tool_images_table_test.moc"
