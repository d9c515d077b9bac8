// The picture tools' pure pieces: reading numbers and durations, the still times and the
// file names.
#include "core/screens/poster_frames.h"
#include "core/screens/thumbnail_screen_state.h"

#include <QtTest>

#include <cstdlib>
#include <random>

using namespace corvalo;
using namespace Qt::StringLiterals;

class PictureTextsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wholeNumbers_data()
    {
        // clang-format off
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("plain") << QStringLiteral("6") << 6;
        QTest::newRow("blanks around") << QStringLiteral(" 6 ") << 6;
        QTest::newRow("unicode blanks and BOM") << QStringLiteral("\u00a0\ufeff12\n") << 12;
        QTest::newRow("letters") << QStringLiteral("abc") << -1;
        QTest::newRow("empty") << QString() << -1;
        QTest::newRow("zero kept") << QStringLiteral("0") << 0;
        QTest::newRow("negative kept") << QStringLiteral("-100") << -100;
        QTest::newRow("fraction") << QStringLiteral("3.5") << -1;
        QTest::newRow("group separator") << QStringLiteral("1,024") << -1;
        QTest::newRow("hex") << QStringLiteral("0x10") << -1;
        QTest::newRow("inner blank") << QStringLiteral("1 0") << -1;
        QTest::newRow("too large") << QStringLiteral("99999999999") << -1;
        // clang-format on
    }
    void wholeNumbers()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(thumbnail::wholeNumberOr(text, -1), expected);
    }

    void gridAndSheetNames()
    {
        QCOMPARE(thumbnail::gridText(4, 6), QStringLiteral("4x6"));
        QCOMPARE(thumbnail::gridText(0, -5), QStringLiteral("0x-5"));
        QCOMPARE(thumbnail::sheetName(QStringLiteral("/v/trip.part1.mp4")), QStringLiteral("trip.part1_thumb.jpg"));
        QCOMPARE(thumbnail::sheetName(QStringLiteral("/v/trip")), QStringLiteral("trip_thumb.jpg"));
        QCOMPARE(thumbnail::sheetName(QStringLiteral("/v/.hidden")), QStringLiteral(".hidden_thumb.jpg"));
    }

    void durations_data()
    {
        // clang-format off
        QTest::addColumn<QString>("output");
        QTest::addColumn<double>("expected");
        QTest::newRow("ffprobe's form") << QStringLiteral("100.000000\n") << 100.0;
        QTest::newRow("blanks") << QStringLiteral("  12.5 \r\n") << 12.5;
        QTest::newRow("whole") << QStringLiteral("30") << 30.0;
        QTest::newRow("zero") << QStringLiteral("0.000000") << 0.0;
        QTest::newRow("N/A") << QStringLiteral("N/A\n") << 10.0;
        QTest::newRow("empty") << QString() << 10.0;
        QTest::newRow("two lines") << QStringLiteral("12.5\n13.5\n") << 10.0;
        QTest::newRow("not finite") << QStringLiteral("nan") << 10.0;
        QTest::newRow("infinite") << QStringLiteral("inf") << 10.0;
        // clang-format on
    }
    void durations()
    {
        QFETCH(QString, output);
        QFETCH(double, expected);
        QCOMPARE(poster::parseDuration(output), expected);
    }

    void timeTexts_data()
    {
        // clang-format off
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0.0");
        QTest::newRow("whole") << 5.0 << QStringLiteral("5.0");
        QTest::newRow("large whole") << 86400.0 << QStringLiteral("86400.0");
        QTest::newRow("fraction") << 12.345 << QStringLiteral("12.345");
        QTest::newRow("tenth") << 0.1 << QStringLiteral("0.1");
        QTest::newRow("third") << 1.0 / 3 << QStringLiteral("0.3333333333333333");
        QTest::newRow("tiny, no exponent") << 1e-7 << QStringLiteral("0.0000001");
        QTest::newRow("huge, no exponent") << 1e21 << QStringLiteral("1000000000000000000000.0");
        // clang-format on
    }
    void timeTexts()
    {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(poster::timeText(seconds), expected);
    }

    void timeTextsReadBackToTheSameDouble()
    {
        std::mt19937_64 generator(7);
        for (int i = 0; i < 2000; ++i) {
            const double seconds = poster::frameTime(poster::drawFraction(generator), 7200.0 * (i % 5 + 1) / 3);
            const QString text = poster::timeText(seconds);
            const int point = int(text.indexOf(u'.'));
            QVERIFY2(point > 0 && point < text.size() - 1, qPrintable(text));
            QCOMPARE(std::strtod(text.toLatin1().constData(), nullptr), seconds);
        }
    }

    void frameTimesStayInsideTheVideo()
    {
        QCOMPARE(poster::frameTime(0.0, 100.0), 5.0);
        QVERIFY(poster::frameTime(std::nextafter(1.0, 0.0), 100.0) < 100.0);
        QCOMPARE(poster::frameTime(0.5, 0.0), 0.0);
        std::mt19937_64 generator(11);
        for (int i = 0; i < 100000; ++i) {
            const double u = poster::drawFraction(generator);
            QVERIFY(u >= 0.0 && u < 1.0);
        }
    }

    void posterNames_data()
    {
        // clang-format off
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("expected");
        QTest::newRow("colon") << QStringLiteral("/v/Show: Part 1.mkv") << QStringLiteral("Show_ Part 1_poster.png");
        QTest::newRow("all nine signs") << QStringLiteral("/v/a\\b:c*d?e\"f<g>h|i.mp4")
                                        << QStringLiteral("a_b_c_d_e_f_g_h_i_poster.png");
        QTest::newRow("last extension only") << QStringLiteral("/v/a.b.c.mp4") << QStringLiteral("a.b.c_poster.png");
        QTest::newRow("no extension") << QStringLiteral("/v/clip") << QStringLiteral("clip_poster.png");
        QTest::newRow("thai kept") << QStringLiteral("/v/หนัง เรื่อง.webm") << QStringLiteral("หนัง เรื่อง_poster.png");
        // clang-format on
    }
    void posterNames()
    {
        QFETCH(QString, video);
        QFETCH(QString, expected);
        QCOMPARE(poster::suggestedPosterName(video), expected);
    }
};

QTEST_GUILESS_MAIN(PictureTextsTest)
#include "picture_texts_test.moc"
