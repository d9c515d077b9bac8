// The Auto Batch's pure rules: titles and title folders, the folder that is made only
// when missing, and the move that never replaces a file.
#include "screens/batch_screen.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace corvalo;

namespace {
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
} // namespace

class BatchRulesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void titles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("videoName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("titleFolder");
        QTest::newRow("spaces and brackets") << "/v/Movie A (2024).mkv" << "Movie A (2024).mkv" << "Movie A (2024)" << "/v/Movie A (2024)";
        QTest::newRow("thai") << "/v/หนังใหม่ ภาค 2.mp4" << "หนังใหม่ ภาค 2.mp4" << "หนังใหม่ ภาค 2" << "/v/หนังใหม่ ภาค 2";
        QTest::newRow("inner dots stay") << "/v/My.Movie.2024.webm" << "My.Movie.2024.webm" << "My.Movie.2024" << "/v/My.Movie.2024";
        QTest::newRow("no extension") << "/v/movie" << "movie" << "movie" << "/v/movie";
        QTest::newRow("leading dot") << "/v/.hidden" << ".hidden" << ".hidden" << "/v/.hidden";
        QTest::newRow("already in its own folder") << "/v/Movie/Movie.mkv" << "Movie.mkv" << "Movie" << "/v/Movie/Movie";
        QTest::newRow("root folder") << "/Movie.avi" << "Movie.avi" << "Movie" << "/Movie";
    }
    void titles()
    {
        QFETCH(QString, path);
        const batch::Item item = batch::item(path);
        QTEST(item.videoName, "videoName");
        QTEST(item.title, "title");
        QTEST(item.titleFolder, "titleFolder");
    }

    void folderIsMadeOnlyWhenMissing()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Movie"));
        QVERIFY(batch::ensureFolder(folder));
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(!batch::ensureFolder(folder));

        // A file that holds the path (a video without an extension) cannot become its folder.
        const QString video = dir.filePath(QStringLiteral("movie"));
        writeFile(video, "video");
        try {
            batch::ensureFolder(video);
            QFAIL("a file in the way was not reported");
        } catch (const std::runtime_error &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(QStringLiteral("movie")), error.what());
        }
        QCOMPARE(readFile(video), QByteArray("video"));
    }

    void moveNeverReplaces()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Movie")));
        const QString from = dir.filePath(QStringLiteral("Movie.mkv"));
        const QString to = dir.filePath(QStringLiteral("Movie/Movie.mkv"));
        writeFile(from, "new");
        writeFile(to, "earlier");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, batch::moveWithoutReplacing(from, to));
        QCOMPARE(readFile(from), QByteArray("new"));
        QCOMPARE(readFile(to), QByteArray("earlier"));

        QFile::remove(to);
        batch::moveWithoutReplacing(from, to);
        QCOMPARE(readFile(to), QByteArray("new"));
        QVERIFY(!QFile::exists(from));
    }

    void countText()
    {
        QCOMPARE(BatchScreenState::countText(0), QStringLiteral("ยังไม่ได้เลือกไฟล์"));
        QCOMPARE(BatchScreenState::countText(3), QStringLiteral("เลือกไว้ 3 ไฟล์ เตรียมพร้อมลุย!"));
    }
};

QTEST_GUILESS_MAIN(BatchRulesTest)
#include "batch_rules_test.moc"
