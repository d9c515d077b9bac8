// Progress read from tool output: recorded runs of the tool images cut into chunks in
// every way, single report lines, counted steps and the texts shown.

#include "core/jobs/progress.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <optional>

using namespace corvalo::progress;

using Outcome = std::optional<Reading>;
Q_DECLARE_METATYPE(Outcome)

namespace {

const double unknown = qQNaN();

std::optional<double> maybe(double value)
{
    return std::isnan(value) ? std::nullopt : std::optional<double>(value);
}

// A reading; NaN stands for what is not known.
Outcome reading(double percent, double secondsLeft = unknown)
{
    return Reading{maybe(percent), maybe(secondsLeft)};
}

const Outcome busy = reading(unknown);
const Outcome noReport;

bool close(std::optional<double> a, std::optional<double> b)
{
    return a.has_value() == b.has_value() && (!a || std::abs(*a - *b) < 1e-6);
}

bool close(const Outcome &a, const Outcome &b)
{
    return a.has_value() == b.has_value()
           && (!a || (close(a->percent, b->percent) && close(a->secondsLeft, b->secondsLeft)));
}

QString describe(const Outcome &outcome)
{
    if (!outcome)
        return QStringLiteral("no reading");
    const auto part = [](std::optional<double> value) {
        return value ? QString::number(*value, 'g', 10) : QStringLiteral("?");
    };
    return QStringLiteral("%1%, %2 s left").arg(part(outcome->percent), part(outcome->secondsLeft));
}

#define COMPARE_OUTCOME(actual, expected)                                                                              \
    QVERIFY2(close(actual, expected), qPrintable(describe(actual) + QStringLiteral(" != ") + describe(expected)))

QString recording(const QString &name)
{
    QFile file(QStringLiteral(CORVALO_SOURCE_DIR "/tests/data/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing recording %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

bool inRange(const Reading &r)
{
    return (!r.percent || (std::isfinite(*r.percent) && *r.percent >= 0 && *r.percent <= 100))
           && (!r.secondsLeft || (std::isfinite(*r.secondsLeft) && *r.secondsLeft >= 0));
}

// Feeds `text` to a fresh reader in chunks of the given sizes (the rest as the last chunk)
// and collects what each chunk yielded.
template<typename Reader>
QList<Reading> feedInChunks(const QString &text, const QList<qsizetype> &sizes)
{
    Reader reader;
    QList<Reading> readings;
    qsizetype at = 0;
    for (qsizetype i = 0; at < text.size(); ++i) {
        const qsizetype size = i < sizes.size() ? sizes[i] : text.size() - at;
        if (const Outcome outcome = reader.feed(QStringView(text).sliced(at, std::min(size, text.size() - at))))
            readings.append(*outcome);
        at += size;
    }
    return readings;
}

QList<Reading> feedWhole(const QString &text, bool ffmpeg)
{
    return ffmpeg ? feedInChunks<FfmpegReader>(text, {}) : feedInChunks<YtdlpReader>(text, {});
}

QList<Reading> feedCharByChar(const QString &text, bool ffmpeg)
{
    const QList<qsizetype> ones(text.size(), 1);
    return ffmpeg ? feedInChunks<FfmpegReader>(text, ones) : feedInChunks<YtdlpReader>(text, ones);
}

QList<Reading> feedRandomly(const QString &text, bool ffmpeg, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<qsizetype> sizes;
    for (qsizetype total = 0; total < text.size();)
        total += sizes.emplace_back(random.bounded(1, 200));
    return ffmpeg ? feedInChunks<FfmpegReader>(text, sizes) : feedInChunks<YtdlpReader>(text, sizes);
}

} // namespace

class ProgressTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void recordings_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("ffmpeg");
        QTest::addColumn<int>("reports");
        QTest::addColumn<int>("busyReports");
        QTest::addColumn<Outcome>("first");
        QTest::addColumn<Outcome>("last");
        // clang-format off
        // The remux as the app runs it: done before a second report was due.
        QTest::newRow("ffmpeg remux") << "ffmpeg_remux_stderr.txt" << true << 2 << 0 << reading(0) << reading(100, 0);
        // The same remux held to four times real time: the final time passes the header's length.
        QTest::newRow("ffmpeg remux at 4x") << "ffmpeg_remux_readrate_stderr.txt" << true << 11 << 0 << reading(0) << reading(100, 0);
        QTest::newRow("ffmpeg input without a length") << "ffmpeg_unknown_length_stderr.txt" << true << 12 << 12 << busy << busy;
        QTest::newRow("yt-dlp known size") << "ytdlp_download_stdout.txt" << false << 15 << 0 << reading(0) << reading(100, 0);
        QTest::newRow("yt-dlp estimated size in fragments") << "ytdlp_hls_stdout.txt" << false << 104 << 0 << reading(0, 42) << reading(100, 0);
        // Busy all through the download; the closing line reports the whole file.
        QTest::newRow("yt-dlp unknown size") << "ytdlp_unknown_size_stdout.txt" << false << 15 << 14 << busy << reading(100, 0);
        // clang-format on
    }
    void recordings()
    {
        QFETCH(QString, file);
        QFETCH(bool, ffmpeg);
        QFETCH(int, busyReports);
        QFETCH(Outcome, first);
        QFETCH(Outcome, last);
        const QString text = recording(file);

        // Fed a character at a time, every line comes out as it completes.
        const QList<Reading> all = feedCharByChar(text, ffmpeg);
        QTEST(int(all.size()), "reports");
        COMPARE_OUTCOME(Outcome(all.first()), first);
        COMPARE_OUTCOME(Outcome(all.last()), last);

        int busy_ = 0;
        double highest = 0;
        for (const Reading &r : all) {
            QVERIFY2(inRange(r), qPrintable(describe(r)));
            busy_ += r.percent ? 0 : 1;
            // Within one run a report never goes back.
            QVERIFY2(!r.percent || *r.percent >= highest, qPrintable(describe(r)));
            highest = r.percent.value_or(highest);
        }
        QCOMPARE(busy_, busyReports);

        // However the output is cut, what each chunk yields is the newest of those lines.
        const auto isTail = [&](const QList<Reading> &readings) {
            qsizetype from = 0;
            for (const Reading &r : readings) {
                from = all.indexOf(r, from);
                if (from < 0)
                    return false;
            }
            return !readings.isEmpty() && readings.last() == all.last();
        };
        QCOMPARE(feedWhole(text, ffmpeg), QList<Reading>{all.last()});
        for (const quint32 seed : {1u, 2u, 3u, 42u, 2024u})
            QVERIFY2(isTail(feedRandomly(text, ffmpeg, seed)), qPrintable(QString::number(seed)));
    }

    void ffmpegLines_data()
    {
        QTest::addColumn<QString>("chunk");
        QTest::addColumn<Outcome>("outcome");
        const QString header = QStringLiteral("  Duration: 00:01:40.00, start: 0.000000, bitrate: 115 kb/s\n");
        // clang-format off
        QTest::newRow("mid-way") << header + "frame=  625 fps=125 q=-1.0 size=  1024kB time=00:00:25.00 bitrate= 335.5kbits/s speed=2.5x    \r" << reading(25, 30);
        QTest::newRow("speed N/A") << header + "frame=    1 fps=0.0 q=-1.0 size=       0kB time=00:00:25.00 bitrate=N/A speed=N/A    \r" << reading(25);
        QTest::newRow("speed 0x, padded") << header + "frame=    1 fps=0.0 q=-1.0 size=       0kB time=00:00:00.00 bitrate=N/A speed=   0x    \r" << reading(0);
        QTest::newRow("speed with an exponent") << header + "frame=  500 fps=0.0 q=-1.0 Lsize=     290kB time=00:00:50.00 bitrate= 118.5kbits/s speed=3.15e+03x    \n" << reading(50, 50 / 3150.0);
        QTest::newRow("time N/A") << header + "frame=    0 fps=0.0 q=0.0 size=       0kB time=N/A bitrate=N/A speed=N/A    \r" << busy;
        QTest::newRow("negative time") << header + "size=       0kB time=-00:00:00.04 bitrate=N/A speed=   2x    \r" << reading(0, 50);
        QTest::newRow("nothing written yet") << header + "frame=    0 fps=0.0 q=0.0 size=       0kB time=-577014:32:22.77 bitrate=  -0.0kbits/s speed=N/A    \r" << reading(0);
        QTest::newRow("time past the length") << header + "frame= 2501 fps=100 q=-1.0 Lsize=     290kB time=00:01:40.03 bitrate= 118.5kbits/s speed=   4x    \n" << reading(100, 0);
        QTest::newRow("hour-long input") << "  Duration: 02:00:00.00, start: 0.000000, bitrate: 8000 kb/s\nframe=135000 fps=37 q=-1.0 size= 5273600kB time=01:30:00.00 bitrate=8000.0kbits/s speed=1.5x    \r" << reading(75, 1200);
        QTest::newRow("hundreds of hours") << "  Duration: 200:00:00.00, start: 0.000000, bitrate: 1 kb/s\nsize=N/A time=100:00:00.00 bitrate=N/A speed=1e+02x\r" << reading(50, 3600);
        QTest::newRow("sound alone, no frame field") << header + "size=     256kB time=00:00:50.00 bitrate=  41.9kbits/s speed=  10x    \r" << reading(50, 5);
        QTest::newRow("longest of two inputs") << "  Duration: 00:00:10.00, start: 0.000000\n  Duration: 00:00:40.00, start: 0.000000\nsize=1kB time=00:00:20.00 speed=1x\r" << reading(50, 20);
        QTest::newRow("length N/A") << "  Duration: N/A, start: 0.000000, bitrate: N/A\nframe=   77 fps=0.0 q=28.0 size=       1kB time=00:00:01.09 bitrate=   5.4kbits/s speed=2.05x    \r" << busy;
        QTest::newRow("length zero") << "  Duration: 00:00:00.00, start: 0.000000\nsize=1kB time=00:00:01.00 speed=1x\r" << busy;
        QTest::newRow("no header") << "frame=   77 fps=0.0 q=28.0 size=       1kB time=00:00:01.09 bitrate=   5.4kbits/s speed=2.05x\r" << busy;
        QTest::newRow("stream metadata is no length") << "      DURATION        : 00:00:20.023000000\nsize=1kB time=00:00:10.00 speed=1x\r" << busy;
        QTest::newRow("report not finished") << header + "frame=  625 fps=125 q=-1.0 size=  1024kB time=00:00:25.00 bitrate= 335.5kbits/s speed=2.5x" << noReport;
        QTest::newRow("other lines") << header + "Stream mapping:\r\n  Stream #0:0 -> #0:0 (copy)\nPress [q] to stop, [?] for help\n" << noReport;
        QTest::newRow("out_time is not time") << header + "out_time=00:00:25.00\nout_time_ms=25000000\n" << noReport;
        QTest::newRow("speed nan and inf") << header + "time=00:00:50.00 speed=nanx\rtime=00:00:50.00 speed=infx\r" << reading(50);
        QTest::newRow("broken times") << header + "time=\rtime=::\rtime=00:0\rtime=1:60:00.00\rtime=00:00:10.x\rtime=00:00:10.\r" << noReport;
        QTest::newRow("only line ends") << "\r\r\n\n\r" << noReport;
        QTest::newRow("an over-long line is skipped whole") << header + QString(5000, u'a') + " time=00:00:50.00 speed=1x\n" << noReport;
        // clang-format on
    }
    void ffmpegLines()
    {
        QFETCH(QString, chunk);
        QFETCH(Outcome, outcome);
        FfmpegReader reader;
        COMPARE_OUTCOME(reader.feed(chunk), outcome);
    }

    void ytdlpLines_data()
    {
        QTest::addColumn<QString>("chunk");
        QTest::addColumn<Outcome>("outcome");
        // clang-format off
        QTest::newRow("known size") << "\r[download]  42.0% of   10.00MiB at    1.00MiB/s ETA 00:05\r" << reading(42, 5);
        QTest::newRow("estimated size, fragments") << "[download]  41.6% of ~   5.60MiB at  164.49KiB/s ETA 00:02 (frag 4/10)\n" << reading(41.6, 2);
        QTest::newRow("ETA Unknown") << "[download]   0.1% of    5.12MiB at  Unknown B/s ETA Unknown\r" << reading(0.1);
        QTest::newRow("ETA over an hour") << "[download]   1.0% of    5.12GiB at  100.00KiB/s ETA 1:02:03\r" << reading(1, 3723);
        QTest::newRow("ETA over a day") << "[download]   1.0% of    5.12TiB at  100.00KiB/s ETA 1:00:00:05\r" << reading(1, 86405);
        QTest::newRow("closing line") << "[download] 100% of    5.12MiB in 00:00:04 at 1.24MiB/s   \n" << reading(100, 0);
        QTest::newRow("unknown size, time spent") << "[download]    1.00MiB at  500.00KiB/s (00:00:02)\n" << busy;
        QTest::newRow("unknown size, speed unknown") << "[download]    1.00KiB at  Unknown B/s (00:00:00)\r" << busy;
        QTest::newRow("share not a number") << "[download]  N/A% of ~ 10.00MiB at 1.00MiB/s ETA 00:09\r" << reading(unknown, 9);
        QTest::newRow("share past 100") << "[download] 250.0% of 10.00MiB at 1.00MiB/s ETA 00:00\r" << reading(100, 0);
        QTest::newRow("negative share") << "[download]  -5.0% of 10.00MiB at 1.00MiB/s ETA 00:10\r" << reading(unknown, 10);
        QTest::newRow("broken ETAs") << "[download]  10.0% of 1MiB ETA 5\r[download]  11.0% of 1MiB ETA ::\r[download]  12.0% of 1MiB ETA\r" << reading(12);
        QTest::newRow("newest of several lines") << "[download]   1.0% of 1MiB ETA 00:09\r[download]   2.0% of 1MiB ETA 00:08\r[download]   3.0% of 1MiB ETA 00:07" << reading(2, 8);
        QTest::newRow("destination") << "[download] Destination: /downloads/50% off_[x].mp4\n" << noReport;
        QTest::newRow("other tools' lines") << "[generic] Extracting URL: http://127.0.0.1/a.mp4\n[info] a: Downloading 1 format(s): mp4\n[FixupM3u8] Fixing MPEG-TS\n" << noReport;
        QTest::newRow("marker alone") << "[download]\n[download]   \n" << noReport;
        QTest::newRow("a size without a speed") << "[download] 5.00MiB of it\n" << noReport;
        // clang-format on
    }
    void ytdlpLines()
    {
        QFETCH(QString, chunk);
        QFETCH(Outcome, outcome);
        YtdlpReader reader;
        COMPARE_OUTCOME(reader.feed(chunk), outcome);
    }

    void readersKeepTheUnfinishedLine()
    {
        FfmpegReader ffmpeg;
        QCOMPARE(ffmpeg.feed(u"  Durat"), noReport);
        QCOMPARE(ffmpeg.feed(u"ion: 00:00:20.00, start: 0.000000\nframe=  1 time=00:00:0"), noReport);
        QCOMPARE(ffmpeg.length(), std::optional<double>(20));
        COMPARE_OUTCOME(ffmpeg.feed(u"5.00 speed=2.5x    \rframe=  2 time=00:00:10.00 speed="), reading(25, 6));
        COMPARE_OUTCOME(ffmpeg.feed(u"5x\n"), reading(50, 2));

        YtdlpReader ytdlp;
        QCOMPARE(ytdlp.feed(u"\r[download]  50.0% of 1MiB at 1MiB/s ETA 00:0"), noReport);
        COMPARE_OUTCOME(ytdlp.feed(u"3\r"), reading(50, 3));
    }

    void counting_data()
    {
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("timeLeft");
        // clang-format off
        QTest::newRow("none done yet") << 0 << 16 << 3.0 << reading(0) << "0%" << "";
        QTest::newRow("a quarter") << 4 << 16 << 20.0 << reading(25, 60) << "25%" << "เหลือ 1:00";
        QTest::newRow("a third, rounded down") << 1 << 3 << 65.0 << reading(100.0 / 3, 130) << "33%" << "เหลือ 2:10";
        QTest::newRow("two thirds, rounded down") << 2 << 3 << 1865.0 << reading(200.0 / 3, 932.5) << "66%" << "เหลือ 15:33";
        QTest::newRow("an hour and more") << 1 << 2 << 3723.0 << reading(50, 3723) << "50%" << "เหลือ 1:02:03";
        QTest::newRow("all done") << 16 << 16 << 80.0 << reading(100, 0) << "100%" << "เหลือ 0:00";
        QTest::newRow("more done than steps") << 20 << 16 << 5.0 << reading(100, 0) << "100%" << "เหลือ 0:00";
        QTest::newRow("negative done") << -3 << 16 << 5.0 << reading(0) << "0%" << "";
        QTest::newRow("no steps") << 3 << 0 << 5.0 << busy << "" << "";
        QTest::newRow("negative steps") << 0 << -1 << 5.0 << busy << "" << "";
        QTest::newRow("elapsed NaN") << 1 << 4 << qQNaN() << reading(25) << "25%" << "";
        QTest::newRow("elapsed infinite") << 1 << 4 << qInf() << reading(25) << "25%" << "";
        QTest::newRow("elapsed negative") << 1 << 4 << -1.0 << reading(25) << "25%" << "";
        QTest::newRow("beyond all measure") << 1 << 4 << 1e308 << reading(25) << "25%" << "";
        QTest::newRow("very long") << 1 << 2 << 1e300 << reading(50, 1e300) << "50%" << "เหลือ 100000:00:00";
        // clang-format on
    }
    void counting()
    {
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(double, elapsed);
        QFETCH(Outcome, outcome);
        const Reading r = countReading(done, total, elapsed);
        COMPARE_OUTCOME(Outcome(r), outcome);
        QTEST(percentText(r), "percent");
        QTEST(timeLeftText(r), "timeLeft");
    }

    void texts_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("secondsLeft");
        QTest::addColumn<QString>("percentShown");
        QTest::addColumn<QString>("timeLeftShown");
        // clang-format off
        QTest::newRow("rounding") << 99.9 << 64.6 << "99%" << "เหลือ 1:05";
        QTest::newRow("to the hour") << 0.4 << 3599.6 << "0%" << "เหลือ 1:00:00";
        QTest::newRow("just under a minute") << 42.0 << 59.4 << "42%" << "เหลือ 0:59";
        QTest::newRow("share computed a hair short") << 0.29 * 100 << 0.0 << "29%" << "เหลือ 0:00";
        QTest::newRow("out of range") << 150.0 << -1.0 << "100%" << "";
        QTest::newRow("below range") << -3.0 << qInf() << "0%" << "";
        QTest::newRow("not a number") << qQNaN() << qQNaN() << "" << "";
        // clang-format on
    }
    void texts()
    {
        QFETCH(double, percent);
        QFETCH(double, secondsLeft);
        const Reading r{std::optional<double>(percent), std::optional<double>(secondsLeft)};
        QTEST(percentText(r), "percentShown");
        QTEST(timeLeftText(r), "timeLeftShown");
        QCOMPARE(percentText(Reading{}), QString());
        QCOMPARE(timeLeftText(Reading{}), QString());
    }
};

QTEST_GUILESS_MAIN(ProgressTest)
#include "progress_test.moc"
