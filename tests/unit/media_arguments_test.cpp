// The downloader's and the converter's command lines and run values, as tables.

#include "screens/converter_arguments.h"
#include "screens/ytd_arguments.h"

#include <QTest>

using namespace corvalo;

namespace {
QStringList list(std::initializer_list<const char *> items)
{
    QStringList result;
    for (const char *item : items)
        result.append(QString::fromUtf8(item));
    return result;
}
} // namespace

class MediaArgumentsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void outputName_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("output");
        QTest::newRow("plain") << "clip.mkv" << "MP4" << "clip_converted.mp4";
        QTest::newRow("several dots") << "show.s01e02.ts" << "MKV" << "show.s01e02_converted.mkv";
        QTest::newRow("a.b.mkv") << "a.b.mkv" << "MP4" << "a.b_converted.mp4";
        QTest::newRow("no dot") << "clip" << "WEBM" << "clip_converted.webm";
        QTest::newRow("only a leading dot") << ".clip" << "MP4" << ".clip_converted.mp4";
        QTest::newRow("same format as the source") << "clip.mp4" << "MP4" << "clip_converted.mp4";
        QTest::newRow("thai and spaces") << "คลิป ใหม่.mov" << "MKV" << "คลิป ใหม่_converted.mkv";
    }
    void outputName()
    {
        QFETCH(QString, source);
        QFETCH(QString, format);
        QFETCH(QString, output);
        QCOMPARE(converter::converterOutputName(source, format), output);
    }

    void converterRunValues_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("the twelve arguments")
            << "/home/u/Videos/clip.mkv" << "MP4"
            << list({"run", "--rm", "-v", "/home/u/Videos:/data", "kessaro/my-ffmpeg", "ffmpeg", "-y", "-i",
                     "clip.mkv", "-c", "copy", "clip_converted.mp4"});
        QTest::newRow("root folder mounts /")
            << "/clip.ts" << "WEBM"
            << list({"run", "--rm", "-v", "/:/data", "kessaro/my-ffmpeg", "ffmpeg", "-y", "-i", "clip.ts", "-c",
                     "copy", "clip_converted.webm"});
        QTest::newRow("spaces and Thai stay single arguments")
            << "/m/งาน ใหม่/a b.mkv" << "MKV"
            << list({"run", "--rm", "-v", "/m/งาน ใหม่:/data", "kessaro/my-ffmpeg", "ffmpeg", "-y", "-i", "a b.mkv",
                     "-c", "copy", "a b_converted.mkv"});
        QTest::newRow("a name beginning with - is not an option")
            << "/m/-filter.mkv" << "MP4"
            << list({"run", "--rm", "-v", "/m:/data", "kessaro/my-ffmpeg", "ffmpeg", "-y", "-i", "./-filter.mkv",
                     "-c", "copy", "./-filter_converted.mp4"});
        QTest::newRow("a folder holding : is mounted with --mount")
            << "/m/a:b/clip.mkv" << "MP4"
            << list({"run", "--rm", "--mount", "type=bind,source=/m/a:b,target=/data", "kessaro/my-ffmpeg", "ffmpeg",
                     "-y", "-i", "clip.mkv", "-c", "copy", "clip_converted.mp4"});
    }
    void converterRunValues()
    {
        QFETCH(QString, path);
        QFETCH(QString, format);
        QFETCH(QStringList, arguments);
        QCOMPARE(converter::converterArguments(converter::planConversion(path, format)), arguments);
    }

    void planKeepsTheDisplayedNames()
    {
        const converter::ConversionPlan plan = converter::planConversion(QStringLiteral("/m/-x.mkv"), QStringLiteral("MKV"));
        QCOMPARE(plan.sourceFolder, QStringLiteral("/m"));
        QCOMPARE(plan.sourceName, QStringLiteral("-x.mkv"));
        QCOMPARE(plan.outputName, QStringLiteral("-x_converted.mkv"));
    }

    void downloadQueue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("queue");
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("only blank lines") << "\n  \n\t\n\u00a0\n" << QStringList();
        QTest::newRow("trimmed, blanks dropped, order kept")
            << "  https://a/1  \n\n   \nhttps://b/2\r\n" << list({"https://a/1", "https://b/2"});
        QTest::newRow("duplicates stay") << "https://a\nhttps://a" << list({"https://a", "https://a"});
        QTest::newRow("not checked as addresses") << "hello world" << list({"hello world"});
        QTest::newRow("byte-order mark trimmed") << "\ufeffhttps://a" << list({"https://a"});
    }
    void downloadQueue()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, queue);
        QCOMPARE(ytd::downloadQueue(text), queue);
    }

    void ytdArguments_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("arguments");
        const QString best = ytd::bestQuality;
        const QString audio = ytd::audioOnlyQuality;
        const QString keep = ytd::defaultFormat;
        const char *tmpl = "/downloads/%(title)s_[%(id)s].%(ext)s";
        QTest::newRow("minimum: best, default, no proxy")
            << "/dl" << "" << best << keep << "https://v/1"
            << list({"run", "--rm", "-v", "/dl:/downloads", "kessaro/my-ytdlp", "--restrict-filenames", "-o", tmpl,
                     "--", "https://v/1"});
        QTest::newRow("proxy right after the image")
            << "/dl" << "http://127.0.0.1:8080" << best << keep << "https://v/1"
            << list({"run", "--rm", "-v", "/dl:/downloads", "kessaro/my-ytdlp", "--proxy", "http://127.0.0.1:8080",
                     "--restrict-filenames", "-o", tmpl, "--", "https://v/1"});
        QTest::newRow("everything: proxy, 1080p, MP4")
            << "/dl" << "socks5://h:1" << "1080p" << "MP4" << "https://v/1"
            << list({"run", "--rm", "-v", "/dl:/downloads", "kessaro/my-ytdlp", "--proxy", "socks5://h:1", "-f",
                     "bestvideo[height<=1080]+bestaudio/best", "--remux-video", "mp4", "--restrict-filenames", "-o",
                     tmpl, "--", "https://v/1"});
        QTest::newRow("720p, MKV")
            << "/dl" << "" << "720p" << "MKV" << "u"
            << list({"run", "--rm", "-v", "/dl:/downloads", "kessaro/my-ytdlp", "-f",
                     "bestvideo[height<=720]+bestaudio/best", "--remux-video", "mkv", "--restrict-filenames", "-o",
                     tmpl, "--", "u"});
        QTest::newRow("480p, default container")
            << "/dl" << "" << "480p" << keep << "u"
            << list({"run", "--rm", "-v", "/dl:/downloads", "kessaro/my-ytdlp", "-f",
                     "bestvideo[height<=480]+bestaudio/best", "--restrict-filenames", "-o", tmpl, "--", "u"});
        QTest::newRow("MP3 never remuxes")
            << "/dl" << "" << audio << "MKV" << "u"
            << list({"run", "--rm", "-v", "/dl:/downloads", "kessaro/my-ytdlp", "-x", "--audio-format", "mp3",
                     "--restrict-filenames", "-o", tmpl, "--", "u"});
        QTest::newRow("an address beginning with - stays an address")
            << "/dl" << "" << best << keep << "--exec=touch /downloads/x"
            << list({"run", "--rm", "-v", "/dl:/downloads", "kessaro/my-ytdlp", "--restrict-filenames", "-o", tmpl,
                     "--", "--exec=touch /downloads/x"});
        QTest::newRow("a folder holding : and , is mounted with --mount")
            << "/d/a:b,c" << "" << best << keep << "u"
            << list({"run", "--rm", "--mount", "type=bind,\"source=/d/a:b,c\",target=/downloads", "kessaro/my-ytdlp",
                     "--restrict-filenames", "-o", tmpl, "--", "u"});
    }
    void ytdArguments()
    {
        QFETCH(QString, folder);
        QFETCH(QString, proxy);
        QFETCH(QString, quality);
        QFETCH(QString, format);
        QFETCH(QString, address);
        QFETCH(QStringList, arguments);
        QCOMPARE(ytd::ytdArguments(folder, proxy, quality, format, address), arguments);
    }
};

QTEST_GUILESS_MAIN(MediaArgumentsTest)
#include "media_arguments_test.moc"
