// The Auto Batch's pure rules: titles and title folders, the three command lines, the
// folder that is made only when missing, and the move that never replaces a file.
#include "support/files.h"
#include "screens/batch_screen.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace corvalo;
using corvalo::testing::readFile;
using corvalo::testing::writeFile;

namespace {
const QString announce = QStringLiteral("https://t.example/announce.php?passkey=x/");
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

    void commandLines()
    {
        const batch::Item item = batch::item(QStringLiteral("/v/Movie A (2024).mkv"));
        const QStringList mount{"run", "--rm", "-v", "/v/Movie A (2024):/data"};
        QCOMPARE(batch::contactSheetArguments(item),
                 (mount + QStringList{"kessaro/my-vcsi", "Movie A (2024).mkv", "-g", "4x4", "-w", "1024", "-o",
                                      "Movie A (2024)_thumb.jpg"}));
        QCOMPARE(batch::torrentArguments(item, announce),
                 (mount + QStringList{"kessaro/my-mktorrent", "-p", "-l", "18", "-a", announce, "-o",
                                      "Movie A (2024).torrent", "Movie A (2024).mkv"}));
        QCOMPARE(batch::posterArguments(item),
                 (mount + QStringList{"kessaro/my-ffmpeg", "ffmpeg", "-ss", "00:02:00", "-i", "Movie A (2024).mkv",
                                      "-vframes", "1", "-q:v", "2", "Movie A (2024)_poster.jpg"}));
    }

    void commandLinesForAwkwardNames()
    {
        // A title with ":" is mounted with --mount, and its file names go as "./NAME" so
        // that ffmpeg does not read "Show:" as an address scheme; so do names starting with "-".
        const batch::Item colon = batch::item(QStringLiteral("/v/Show: Part 1.mkv"));
        const QStringList sheet = batch::contactSheetArguments(colon);
        QCOMPARE(sheet.mid(0, 5), (QStringList{"run", "--rm", "--mount",
                                               "type=bind,source=/v/Show: Part 1,target=/data", "kessaro/my-vcsi"}));
        QCOMPARE(sheet.mid(5), (QStringList{"./Show: Part 1.mkv", "-g", "4x4", "-w", "1024", "-o", "./Show: Part 1_thumb.jpg"}));
        QCOMPARE(batch::torrentArguments(colon, announce).mid(11), (QStringList{"./Show: Part 1.torrent", "./Show: Part 1.mkv"}));
        QCOMPARE(batch::posterArguments(colon).last(), QStringLiteral("./Show: Part 1_poster.jpg"));

        const batch::Item dash = batch::item(QStringLiteral("/v/-x.mkv"));
        QCOMPARE(batch::contactSheetArguments(dash).mid(5),
                 (QStringList{"./-x.mkv", "-g", "4x4", "-w", "1024", "-o", "./-x_thumb.jpg"}));
        QCOMPARE(batch::torrentArguments(dash, announce).mid(11), (QStringList{"./-x.torrent", "./-x.mkv"}));
        QCOMPARE(batch::posterArguments(dash).mid(9), (QStringList{"./-x.mkv", "-vframes", "1", "-q:v", "2", "./-x_poster.jpg"}));
    }

    void countText()
    {
        QCOMPARE(BatchScreenState::countText(0), QStringLiteral("ยังไม่ได้เลือกไฟล์"));
        QCOMPARE(BatchScreenState::countText(3), QStringLiteral("เลือกไว้ 3 ไฟล์ เตรียมพร้อมลุย!"));
    }
};

QTEST_GUILESS_MAIN(BatchRulesTest)
#include "batch_rules_test.moc"
