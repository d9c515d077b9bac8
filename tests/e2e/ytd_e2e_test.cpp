// The download queue against the real engine: media files served over HTTP on
// 127.0.0.1 (the containers share the host's network), a queue with a failing
// address, audio extraction to MP3, an address that looks like an option, and a run
// through a real HTTP proxy.

#include "core/commands/docker.h"
#include "core/screens/ytd_arguments.h"
#include "ui/screens/ytd_screen.h"
#include "support/local_http_server.h"
#include "support/real_engine.h"
#include "support/test_services.h"
#include "core/log/live_log.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace corvalo;
using namespace corvalo::testing;

namespace {
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

class YtdE2eTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    LocalHttpServer *m_server = nullptr;

    // Runs one queue into a new folder and returns that folder.
    QString download(YtdScreenState &state, const QString &name, const QStringList &addresses)
    {
        const QString folder = m_dir.filePath(name);
        QDir().mkpath(folder);
        state._outputDirectory = folder;
        state._urlField = addresses.join(u'\n');
        QCoro::waitFor(state._startDownload());
        return folder;
    }

private Q_SLOTS:
    void initTestCase()
    {
        CORVALO_REQUIRE_ENGINE((QStringList{commands::ytdlpImage, commands::ffmpegImage}));
        const QString media = m_dir.filePath(QStringLiteral("media"));
        QDir().mkpath(media);
        for (const QString &name : {QStringLiteral("clip.mkv"), QStringLiteral("other.mp4")}) {
            QStringList arguments = commands::runIn(media, commands::dataFolder, commands::ffmpegImage);
            arguments += QStringLiteral("ffmpeg -v error -f lavfi -i testsrc=size=160x120:rate=10 "
                                        "-f lavfi -i sine -t 2 -c:v libx264 -c:a aac")
                             .split(u' ');
            arguments.append(name);
            QByteArray output;
            QVERIFY2(runDocker(arguments, &output) == 0, output.constData());
        }
        m_server = new LocalHttpServer(media, this);
        QVERIFY(m_server->listen());
    }

    void threeAddressesWithTheSecondFailing()
    {
        TestServices env;
        YtdScreenState state(env.services);
        state._selectFormat(ytd::defaultFormat);
        const QString folder = download(state, QStringLiteral("three"),
                                        {m_server->url(QStringLiteral("clip.mkv")),
                                         m_server->url(QStringLiteral("missing.mkv")),
                                         m_server->url(QStringLiteral("other.mp4"))});

        const QStringList log = state._logs->lines();
        const QString all = log.join(u'\n');
        QVERIFY2(log.contains(QStringLiteral("✅ คิวที่ 1 เสร็จสมบูรณ์!")), qPrintable(all));
        QVERIFY2(
            log.contains(QStringLiteral(
                "⚠️ คิวที่ 2 สิ้นสุดด้วยข้อผิดพลาด (Exit Code: 1)")),
            qPrintable(all));
        QVERIFY2(log.contains(QStringLiteral("✅ คิวที่ 3 เสร็จสมบูรณ์!")), qPrintable(all));
        QVERIFY(
            log.indexOf(QStringLiteral("✅ คิวที่ 1 เสร็จสมบูรณ์!")) < log.indexOf(QStringLiteral(
                "⚠️ คิวที่ 2 สิ้นสุดด้วยข้อผิดพลาด (Exit Code: 1)")));
        QCOMPARE(log.last(), QStringLiteral("🎉 ดาวน์โหลดครบทั้ง 3 รายการเรียบร้อยแล้ว!"));
        QVERIFY(!log.filter(QStringLiteral("❌ Error: ")).filter(QStringLiteral("404")).isEmpty());
        // The progress of each download stays on one line: a "[download]" line of
        // standard output never follows another one.
        for (qsizetype i = 1; i < log.size(); ++i) {
            const bool fromOutput = !log.at(i).startsWith(YtdScreenState::errorPrefix);
            QVERIFY2(!(fromOutput && log.at(i).contains(QStringLiteral("[download]"))
                       && log.at(i - 1).contains(QStringLiteral("[download]"))),
                     qPrintable(all));
        }
        QCOMPARE(filesIn(folder),
                 (QStringList{QStringLiteral("clip_[clip].mkv"), QStringLiteral("other_[other].mp4")}));
        QVERIFY(state._urlField.isEmpty());
        QVERIFY(!state._isDownloading);
    }

    void audioOnlyGivesAnMp3()
    {
        TestServices env;
        YtdScreenState state(env.services);
        state._selectQuality(ytd::audioOnlyQuality);
        const QString folder = download(state, QStringLiteral("audio"), {m_server->url(QStringLiteral("clip.mkv"))});
        QVERIFY2(state._logs->lines().contains(QStringLiteral("✅ คิวที่ 1 เสร็จสมบูรณ์!")),
                 qPrintable(state._logs->lines().join(u'\n')));
        QCOMPARE(filesIn(folder), QStringList{QStringLiteral("clip_[clip].mp3")});
    }

    void anAddressThatLooksLikeAnOptionStaysAnAddress()
    {
        TestServices env;
        YtdScreenState state(env.services);
        const QString folder = download(state, QStringLiteral("option"),
                                        {QStringLiteral("--exec=touch /downloads/ran"),
                                         m_server->url(QStringLiteral("clip.mkv"))});
        const QStringList log = state._logs->lines();
        QVERIFY2(
            log.contains(QStringLiteral(
                "⚠️ คิวที่ 1 สิ้นสุดด้วยข้อผิดพลาด (Exit Code: 1)")),
            qPrintable(log.join(u'\n')));
        QVERIFY(
            !log.filter(QStringLiteral("--exec=touch /downloads/ran")).filter(QStringLiteral("❌ Error: ")).isEmpty());
        QVERIFY(log.contains(QStringLiteral("✅ คิวที่ 2 เสร็จสมบูรณ์!")));
        QCOMPARE(filesIn(folder), QStringList{QStringLiteral("clip_[clip].mkv")});
    }

    void aRunThroughAnHttpProxy()
    {
        const QString tinyproxy = QStandardPaths::findExecutable(QStringLiteral("tinyproxy"));
        if (tinyproxy.isEmpty())
            QSKIP("tinyproxy is not installed (scripts/install-deps)");
        QTemporaryDir proxyDir;
        QFile::setPermissions(proxyDir.path(), QFile::Permissions(0x7777)); // tinyproxy may drop to nobody
        const quint16 port = freePort();
        const QString logFile = proxyDir.filePath(QStringLiteral("tinyproxy.log"));
        QFile config(proxyDir.filePath(QStringLiteral("tinyproxy.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 60\nLogFile \"%2\"\nLogLevel Info\n"
                                    "PidFile \"%3\"\nMaxClients 10\nAllow 127.0.0.1\n")
                         .arg(port)
                         .arg(logFile, proxyDir.filePath(QStringLiteral("tinyproxy.pid")))
                         .toUtf8());
        config.close();
        QProcess proxy;
        proxy.start(tinyproxy, {QStringLiteral("-d"), QStringLiteral("-c"), config.fileName()});
        QVERIFY(proxy.waitForStarted());
        QVERIFY(waitUntil([&] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            return socket.waitForConnected(200);
        }));

        TestServices env;
        YtdScreenState state(env.services);
        state._proxyField = QStringLiteral("  http://127.0.0.1:%1  ").arg(port);
        const qsizetype before = m_server->requests.size();
        const QString folder = download(state, QStringLiteral("proxied"), {m_server->url(QStringLiteral("other.mp4"))});
        proxy.terminate();
        proxy.waitForFinished();

        QVERIFY2(state._logs->lines().contains(QStringLiteral("✅ คิวที่ 1 เสร็จสมบูรณ์!")),
                 qPrintable(state._logs->lines().join(u'\n')));
        QCOMPARE(filesIn(folder), QStringList{QStringLiteral("other_[other].mkv")}); // remuxed: MKV is the default
        QFile log(logFile);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY2(log.readAll().contains("/other.mp4"), "the proxy's log does not show the request");
        const QList<LocalHttpServer::Request> seen = m_server->requests.mid(before);
        QVERIFY(!seen.isEmpty());
        for (const LocalHttpServer::Request &request : seen)
            QVERIFY(request.headers.value("via").contains("tinyproxy"));
    }
};

QTEST_MAIN(YtdE2eTest)
#include "ytd_e2e_test.moc"
