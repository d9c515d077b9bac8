// Splitting tool output into log lines and replacing progress lines in place.

#include "core/log/live_log.h"

#include <QTest>

using namespace corvalo;

namespace {
const ProgressRule ffmpegRule{{QStringLiteral("frame="), QStringLiteral("size=")}, QStringLiteral("frame=")};
const ProgressRule downloadRule{{QStringLiteral("[download]")}, QStringLiteral("[download]")};
} // namespace

class LiveLogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splitting_data()
    {
        // clang-format off
        QTest::addColumn<QString>("chunk");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("three and a partial fourth") << "a\nb\nc\npar" << QStringList{"a", "b", "c", "par"};
        QTest::newRow("blank pieces dropped") << "\n  \n\t\nx\n\n" << QStringList{"x"};
        QTest::newRow("pieces stay untrimmed") << "  a \r\nb\r" << QStringList{"  a \r", "b\r"};
        QTest::newRow("only breaks and spaces") << "\n \n \r\n" << QStringList{};
        QTest::newRow("carriage-return progress stays one piece") << "frame=1\rframe=2\n" << QStringList{"frame=1\rframe=2"};
        // clang-format on
    }
    void splitting()
    {
        QFETCH(QString, chunk);
        QFETCH(QStringList, lines);
        QCOMPARE(splitChunkLines(chunk), lines);
    }

    void progressReplacement_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("chunk");
        QTest::addColumn<bool>("ffmpeg");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("two frame lines in one chunk leave the second")
            << QStringList{"🚀 start"} << "frame=1 size=1kB\nframe=2 size=2kB\n" << true
            << QStringList{"🚀 start", "frame=2 size=2kB"};
        QTest::newRow("size lines replace a frame line but stay themselves")
            << QStringList{"frame=9"} << "size=1\nsize=2\n" << true << QStringList{"size=1", "size=2"};
        QTest::newRow("other lines stay") << QStringList{"frame=1"} << "Stream mapping:\nframe=2\n" << true
                                          << QStringList{"frame=1", "Stream mapping:", "frame=2"};
        QTest::newRow("empty log") << QStringList{} << "frame=1\n" << true << QStringList{"frame=1"};
        QTest::newRow("download lines replace each other")
            << QStringList{"⏳ [1/1]"} << "[download]   1.0%\n[download]  50.0%\n" << false
            << QStringList{"⏳ [1/1]", "[download]  50.0%"};
        QTest::newRow("a download line after another line is appended")
            << QStringList{"[download] 1%", "[info] x"} << "[download] 2%\n" << false
            << QStringList{"[download] 1%", "[info] x", "[download] 2%"};
        QTest::newRow("an error line holding the marker is replaced too")
            << QStringList{"❌ Error: [download] got 403\n"} << "[download] 3%\n" << false << QStringList{"[download] 3%"};
        // clang-format on
    }
    void progressReplacement()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, chunk);
        QFETCH(bool, ffmpeg);
        QFETCH(QStringList, after);
        LiveLog log;
        for (const QString &line : before)
            log.append(line);
        appendChunkLines(log, chunk, ffmpeg ? ffmpegRule : downloadRule);
        QCOMPARE(log.lines(), after);
    }

    void operations()
    {
        LiveLog log;
        int signals_ = 0;
        connect(&log, &LiveLog::appended, this, [&] { ++signals_; });
        connect(&log, &LiveLog::removedLast, this, [&] { ++signals_; });
        connect(&log, &LiveLog::cleared, this, [&] { ++signals_; });
        log.append(QStringLiteral("a"));
        log.append(QStringLiteral("b\nc"));
        QCOMPARE(log.size(), 2);
        log.removeLast();
        QCOMPARE(log.lines(), QStringList{QStringLiteral("a")});
        log.clear();
        log.removeLast(); // nothing to remove: no signal, no crash
        QVERIFY(log.isEmpty());
        QCOMPARE(signals_, 4);
    }
};

QTEST_GUILESS_MAIN(LiveLogTest)
#include "live_log_test.moc"
