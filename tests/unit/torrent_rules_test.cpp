// The torrent maker's pure rules: the plain-name rule, the names of a run and the piece
// sizes offered.
#include "core/screens/torrent_screen_state.h"

#include <QTest>

using namespace corvalo;

namespace {
constexpr qint64 now = 1718000000000;

} // namespace

class TorrentRulesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newNames_data()
    {
        // clang-format off
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("torrentName");
        QTest::addColumn<QString>("folder");
        QTest::newRow("spaces and brackets") << "/v/My Movie (2024).mkv" << "My_Movie_2024.mkv" << "My_Movie_2024.torrent" << "/v";
        QTest::newRow("inner dots") << "/v/My.Movie.2024.mkv" << "MyMovie2024.mkv" << "MyMovie2024.torrent" << "/v";
        QTest::newRow("thai and a number") << "/v/หนังใหม่ 2024.mp4" << "_2024.mp4" << "_2024.torrent" << "/v";
        QTest::newRow("thai only") << "/v/ภาพยนตร์.mkv" << "file_1718000000000.mkv" << "file_1718000000000.torrent" << "/v";
        QTest::newRow("thai words reduce to _") << "/v/หนัง ใหม่.mkv" << "file_1718000000000.mkv" << "file_1718000000000.torrent" << "/v";
        QTest::newRow("hyphen between spaces") << "/v/a  -  b.mkv" << "a_-_b.mkv" << "a_-_b.torrent" << "/v";
        QTest::newRow("already plain") << "/v/clip_01.mkv" << "clip_01.mkv" << "clip_01.torrent" << "/v";
        QTest::newRow("extension kept as is") << "/v/Movie Night.MKV" << "Movie_Night.MKV" << "Movie_Night.torrent" << "/v";
        QTest::newRow("no extension") << "/v/movie" << "movie" << "movie.torrent" << "/v";
        QTest::newRow("leading dot is stem") << "/v/.hidden" << "hidden" << "hidden.torrent" << "/v";
        QTest::newRow("extension with odd letters kept") << "/v/a b.m k v" << "a_b.m k v" << "a_b.torrent" << "/v";
        QTest::newRow("underscore runs squeezed") << "/v/a__ _b.mp4" << "a_b.mp4" << "a_b.torrent" << "/v";
        QTest::newRow("root folder") << "/x y.mkv" << "x_y.mkv" << "x_y.torrent" << "/";
        QTest::newRow("emoji removed") << "/v/🎬 film.mkv" << "_film.mkv" << "_film.torrent" << "/v";
        // clang-format on
    }
    void newNames()
    {
        QFETCH(QString, path);
        const torrent::Plan plan = torrent::plan(path, now);
        QTEST(plan.newName, "newName");
        QTEST(plan.torrentName, "torrentName");
        QTEST(plan.sourceFolder, "folder");
        QCOMPARE(plan.sourceName, path.mid(path.lastIndexOf(u'/') + 1));
    }

    void pieceSizeChoices()
    {
        QStringList shown;
        for (const auto &[value, label] : torrent::pieceSizeChoices())
            shown << value + u'=' + label;
        QCOMPARE(shown,
                 (QStringList{"18=18 (256 KB)", "19=19 (512 KB)", "20=20 (1 MB)", "21=21 (2 MB)", "22=22 (4 MB)"}));
    }
};

QTEST_GUILESS_MAIN(TorrentRulesTest)
#include "torrent_rules_test.moc"
