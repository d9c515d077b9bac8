// The downloader image through the program's runner and the real engine, with the
// downloader screen's command line, fetching from an HTTP server of the test on
// 127.0.0.1: a direct video address arrives byte for byte, the sound-only choice yields
// an MP3 made by the image's ffmpeg, and a missing address fails with the server's answer.

#include "core/commands/docker.h"
#include "core/screens/ytd_arguments.h"
#include "support/local_http_server.h"
#include "support/real_engine.h"
#include "support/tool_runs.h"
#include "core/jobs/container_runner.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

using namespace corvalo;
using namespace corvalo::testing;

namespace {

// A file that cannot be opened reads as empty, just like one of no bytes, so the caller has to
// know that the file is there before it trusts an equal comparison.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files a download left in `folder`, hidden ones included.
QStringList filesIn(const QString &folder)
{
    // Hidden files count too, so a dot file left beside the finished download breaks the size
    // checks below.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// Qt Test runs initTestCase first and skips the other slots if it fails, so they use the server
// without a null check. They share one runner, clip and server, but each downloads into its own
// folder.
class YtdlpImageTest : public QObject
{
    Q_OBJECT
    ContainerRunner m_runner;
    ThaiWorkspace m_workspace;
    QString m_served;
    // Declared last and so destroyed first, before the workspace that holds the folder it serves.
    std::unique_ptr<LocalHttpServer> m_server;

    // A new, empty download folder with a Thai name.
    QString downloadFolder(const QString &name)
    {
        // Each test needs a name of its own: mkpath accepts an existing folder without emptying
        // it, and the file count would then include another test's download.
        const QString folder = m_workspace.filePath(QStringLiteral("ดาวน์โหลด ") + name);
        QDir().mkpath(folder);
        return folder;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The inner parentheses keep the comma between the two images from splitting the macro's
        // argument; braces alone do not.
        CORVALO_REQUIRE_ENGINE((QStringList{commands::ffmpegImage, commands::ytdlpImage}));
        QVERIFY(m_workspace.isValid());
        m_served = m_workspace.filePath(QStringLiteral("served"));
        QVERIFY(QDir().mkpath(m_served));
        // The 3 is the length in seconds that soundOnlyBecomesAnMp3 measures its result against.
        const RunResult made = makeTestClip(m_runner, m_served, QStringLiteral("clip.mp4"), 3);
        QVERIFY2(made.exitCode == 0, describe(made));
        m_server = std::make_unique<LocalHttpServer>(m_served);
        QVERIFY(m_server->listen());
    }

    void directVideoArrivesByteForByte()
    {
        const QString folder = downloadFolder(QStringLiteral("วิดีโอ"));
        const QStringList arguments = ytd::ytdArguments(folder, QString(), ytd::bestQuality, ytd::defaultFormat,
                                                        m_server->url(QStringLiteral("clip.mp4")));
        const RunResult result = runTool(m_runner, arguments);
        QVERIFY2(result.exitCode == 0, describe(result));

        const QStringList files = filesIn(folder);
        // A mismatch returns from the test here, so first() below never meets an empty list.
        QCOMPARE(files.size(), 1);
        QVERIFY2(files.first().endsWith(QStringLiteral(".mp4")), qPrintable(files.first()));
        QVERIFY(readAll(folder + u'/' + files.first()) == readAll(m_served + QStringLiteral("/clip.mp4")));
        // One matching GET is enough, whatever else was requested. Nothing here clears the list,
        // so this slot stays ahead of the other test that fetches the same clip; Qt Test runs
        // slots in the order of their declaration.
        bool fetched = false;
        for (const LocalHttpServer::Request &request : m_server->requests)
            fetched |= request.method == QLatin1String("GET") && request.path == QLatin1String("/clip.mp4");
        QVERIFY(fetched);
    }

    void soundOnlyBecomesAnMp3()
    {
        const QString folder = downloadFolder(QStringLiteral("เสียง"));
        const QStringList arguments = ytd::ytdArguments(folder, QString(), ytd::audioOnlyQuality, ytd::defaultFormat,
                                                        m_server->url(QStringLiteral("clip.mp4")));
        const RunResult result = runTool(m_runner, arguments);
        QVERIFY2(result.exitCode == 0, describe(result));

        const QStringList files = filesIn(folder);
        QCOMPARE(files.size(), 1);
        QVERIFY2(files.first().endsWith(QStringLiteral(".mp3")), qPrintable(files.first()));
        const QJsonObject probe = probeMedia(m_runner, folder, files.first());
        // Equality with a list of one shows that the video stream is gone, which the file's ending
        // alone would not.
        QCOMPARE(probedCodecs(probe), QStringList{QStringLiteral("mp3")});
        // MP3 stores sound in whole frames, so the length is rarely exact: 3.1 seconds passes, 3.3
        // does not.
        QVERIFY(qAbs(probedDuration(probe) - 3.0) < 0.2);
    }

    void missingAddressFailsWithTheServersAnswer()
    {
        const QString folder = downloadFolder(QStringLiteral("ไม่มี"));
        const QStringList arguments = ytd::ytdArguments(folder, QString(), ytd::bestQuality, ytd::defaultFormat,
                                                        m_server->url(QStringLiteral("absent.mp4")));
        const RunResult result = runTool(m_runner, arguments);
        QVERIFY2(result.exitCode != 0, describe(result));
        // The status sets this failure apart from others that also end with a nonzero code, such
        // as a server that cannot be reached.
        QVERIFY2(result.standardError.contains(QStringLiteral("404")), describe(result));
        QCOMPARE(filesIn(folder), QStringList());
    }
};

QTEST_GUILESS_MAIN(YtdlpImageTest)
#include "ytdlp_image_test.moc"
