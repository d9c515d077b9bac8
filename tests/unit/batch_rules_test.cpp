// The Auto Batch's pure rules: titles, title folders and the names of the tools' outputs.
#include "core/screens/batch_screen_state.h"

#include <QTest>

using namespace corvalo;

namespace {
} // namespace

class BatchRulesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void titles_data()
    {
        // clang-format off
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
        // clang-format on
    }
    void titles()
    {
        QFETCH(QString, path);
        const batch::Item item = batch::item(path);
        QTEST(item.videoName, "videoName");
        QTEST(item.title, "title");
        QTEST(item.titleFolder, "titleFolder");
    }

    void countText()
    {
        QCOMPARE(BatchScreenState::countText(0), QStringLiteral("ยังไม่ได้เลือกไฟล์"));
        QCOMPARE(BatchScreenState::countText(3), QStringLiteral("เลือกไว้ 3 ไฟล์ เตรียมพร้อมลุย!"));
    }
};

QTEST_GUILESS_MAIN(BatchRulesTest)
#include "batch_rules_test.moc"
