// The converter's run values, the downloader's queue and its proxy as the screen shows
// it, as tables.

#include "core/screens/converter_arguments.h"
#include "core/screens/ytd_arguments.h"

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
        // clang-format off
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
        // clang-format on
    }
    void outputName()
    {
        QFETCH(QString, source);
        QFETCH(QString, format);
        QFETCH(QString, output);
        QCOMPARE(converter::converterOutputName(source, format), output);
    }

    void planKeepsTheDisplayedNames()
    {
        const converter::ConversionPlan plan = converter::planConversion(QStringLiteral("/m/-x.mkv"),
                                                                         QStringLiteral("MKV"));
        QCOMPARE(plan.sourceFolder, QStringLiteral("/m"));
        QCOMPARE(plan.sourceName, QStringLiteral("-x.mkv"));
        QCOMPARE(plan.outputName, QStringLiteral("-x_converted.mkv"));
    }

    void downloadQueue_data()
    {
        // clang-format off
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("queue");
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("only blank lines") << "\n  \n\t\n\u00a0\n" << QStringList();
        QTest::newRow("trimmed, blanks dropped, order kept")
            << "  https://a/1  \n\n   \nhttps://b/2\r\n" << list({"https://a/1", "https://b/2"});
        QTest::newRow("duplicates stay") << "https://a\nhttps://a" << list({"https://a", "https://a"});
        QTest::newRow("not checked as addresses") << "hello world" << list({"hello world"});
        QTest::newRow("byte-order mark trimmed") << "\ufeffhttps://a" << list({"https://a"});
        // clang-format on
    }
    void downloadQueue()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, queue);
        QCOMPARE(ytd::downloadQueue(text), queue);
    }

    void proxyShown_data()
    {
        // clang-format off
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no credentials") << "http://127.0.0.1:8080" << "http://127.0.0.1:8080";
        QTest::newRow("a password") << "http://me:pw@h:1" << "http://me:••••••@h:1";
        QTest::newRow("a user name alone") << "socks5://me@h:1" << "socks5://me@h:1";
        QTest::newRow("without a scheme") << "me:secret@h:1" << "me:••••••@h:1";
        QTest::newRow("a password holding : and @") << "http://me:a:b@c@h:1" << "http://me:••••••@h:1";
        QTest::newRow("empty") << "" << "";
        // clang-format on
    }
    void proxyShown()
    {
        QFETCH(QString, proxy);
        QFETCH(QString, shown);
        QCOMPARE(ytd::proxyShown(proxy), shown);
    }
};

QTEST_GUILESS_MAIN(MediaArgumentsTest)
#include "media_arguments_test.moc"
