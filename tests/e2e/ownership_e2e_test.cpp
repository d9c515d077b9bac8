// Run as an ordinary account that may use a rootful engine's socket (the Docker Engine's
// group), the way a user of a system's Docker Engine runs the program: every file the
// tools make in that account's folders belongs to the account, and the videos the batch
// moves keep their owner. tests/support/as-ordinary-user runs it so.
#include "core/commands/docker.h"
#include "core/log/live_log.h"
#include "core/screens/batch_screen_state.h"
#include "core/screens/converter_screen_state.h"
#include "core/screens/thumbnail_screen_state.h"
#include "core/screens/torrent_screen_state.h"
#include "core/screens/ytd_screen_state.h"
#include "core/files/private_folder.h"
#include "core/release/announce_url_state.h"
#include "ui/screens/poster/poster_screen.h"
#include "support/real_engine.h"
#include "support/files.h"
#include "support/test_services.h"
#include "support/tool_runs.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTest>

#include <unistd.h>

using namespace corvalo;
using namespace corvalo::testing;
using namespace Qt::StringLiterals;

namespace {

const QString announce = u"https://tracker.example.org/announce.php?passkey=fedcba9876543210fedcba9876543210/"_s;

// Every file and folder under `folder` whose owner is not the account running the test.
QStringList notOurs(const QString &folder)
{
    QStringList strangers;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        if (entry.ownerId() != ::getuid() || entry.groupId() != ::getgid())
            strangers.append(u"%1 (%2:%3)"_s.arg(entry.filePath()).arg(entry.ownerId()).arg(entry.groupId()));
    }
    return strangers;
}

} // namespace

class OwnershipE2eTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home{QDir::tempPath() + u"/งาน ของผู้ใช้-XXXXXX"_s};

private Q_SLOTS:
    void initTestCase()
    {
        if (::getuid() == 0)
            QSKIP("run by tests/support/as-ordinary-user as an account that is not root");
        CORVALO_REQUIRE_ENGINE(
            (QStringList{commands::ffmpegImage, commands::vcsiImage, commands::mktorrentImage, commands::ytdlpImage}));
        QVERIFY(m_home.isValid());
    }

    void everyFileMadeIsTheAccounts()
    {
        TestServices env;
        // The clips come through the program's runner too: they are the user's videos.
        QVERIFY(QDir(m_home.path()).mkpath(u"clips"_s));
        const QString clips = m_home.filePath(u"clips"_s);
        const RunResult clip = makeTestClip(env.runner, clips, u"movie.mkv"_s, 4);
        QVERIFY2(clip.exitCode == 0, describe(clip).constData());
        const QString movie = clips + u"/movie.mkv"_s;

        ConverterScreenState converter(env.services);
        converter._selectedFilePath = movie;
        QCoro::waitFor(converter._startConversion());
        QVERIFY2(QFileInfo::exists(clips + u"/movie_converted.mp4"_s),
                 qPrintable(converter._logs->lines().join(u'\n')));

        ThumbnailScreenState sheet(env.services);
        env.panels.fileAnswers.enqueue(movie);
        QCoro::waitFor(sheet._pickFile());
        QCoro::waitFor(sheet._generateThumbnail());
        QVERIFY2(sheet._thumbnailPath && QFileInfo::exists(*sheet._thumbnailPath), qPrintable(sheet._statusMessage));

        PosterScreen posterScreen(env.services);
        posterScreen.resize(1200, 700);
        posterScreen.show();
        PosterScreenState &poster = *posterScreen.state();
        poster._selectedVideoPath = movie;
        QCoro::waitFor(poster._generateFrames());
        QCOMPARE(poster._framePaths.size(), 16);
        poster._chooseFrame(poster._framePaths.first());
        poster._setTitle(u"เรื่องของฉัน"_s);
        poster.captureDelay = std::chrono::milliseconds(0);
        env.panels.fileAnswers.enqueue(clips + u"/poster.png"_s);
        QCoro::waitFor(poster._captureAndSavePoster());
        QVERIFY2(QFileInfo::exists(clips + u"/poster.png"_s), qPrintable(poster._statusMessage));

        TorrentScreenState torrent(env.services);
        torrent.announce()->setText(announce);
        torrent._selectedFilePath = movie;
        QCoro::waitFor(torrent._startHashing());
        QVERIFY2(QFileInfo::exists(clips + u"/movie.torrent"_s), qPrintable(torrent._logs->lines().join(u'\n')));

        // The batch takes its poster at two minutes: a longer clip of its own.
        QVERIFY(QDir(m_home.path()).mkpath(u"batch"_s));
        const QString batch = m_home.filePath(u"batch"_s);
        QStringList arguments = commands::runIn(batch, commands::dataFolder, commands::ffmpegImage);
        arguments +=
            u"ffmpeg -v error -f lavfi -i testsrc=size=128x72:rate=5 -t 130 -c:v libx264 -preset ultrafast Film.mkv"_s
                .split(u' ');
        const RunResult film = runTool(env.runner, arguments);
        QVERIFY2(film.exitCode == 0, describe(film).constData());
        const QFileInfo video(batch + u"/Film.mkv"_s);
        const uint owner = video.ownerId();
        const uint group = video.groupId();
        BatchScreenState batchState(env.services);
        batchState.announce()->setText(announce);
        batchState._selectedFiles = {video.filePath()};
        QCoro::waitFor(batchState._startBatchProcess());
        const QString all = batchState._logs->lines().join(u'\n');
        const QFileInfo moved(batch + u"/Film/Film.mkv"_s);
        QVERIFY2(moved.exists(), qPrintable(all));
        QCOMPARE(moved.ownerId(), owner);
        QCOMPARE(moved.groupId(), group);
        for (const char *made : {"Film_thumb.jpg", "Film_poster.jpg", "Film.torrent"})
            QVERIFY2(QFileInfo::exists(batch + u"/Film/"_s + QLatin1String(made)), qPrintable(all));

        const QStringList strangers = notOurs(m_home.path());
        QVERIFY2(strangers.isEmpty(), qPrintable(strangers.join(u'\n')));
    }

    // A folder the account may write only through one of its groups (a shared media
    // folder, setgid): the tools still write there, as the account, and what they make
    // keeps the folder's group.
    void aFolderWritableThroughAGroupStaysWritable()
    {
        const QString shared = qEnvironmentVariable("CORVALO_GROUP_FOLDER");
        if (shared.isEmpty())
            QSKIP("no folder writable through a group (tests/support/as-ordinary-user makes one)");
        const uint sharedGroup = QFileInfo(shared).groupId();
        QVERIFY(sharedGroup != ::getgid()); // only a supplementary group may write there
        TestServices env;
        const RunResult clip = makeTestClip(env.runner, shared, u"group.mkv"_s, 2);
        QVERIFY2(clip.exitCode == 0, describe(clip).constData());
        ConverterScreenState converter(env.services);
        converter._selectedFilePath = shared + u"/group.mkv"_s;
        QCoro::waitFor(converter._startConversion());
        const QFileInfo made(shared + u"/group_converted.mp4"_s);
        QVERIFY2(made.exists(), qPrintable(converter._logs->lines().join(u'\n')));
        QCOMPARE(made.ownerId(), uint(::getuid()));
        QCOMPARE(made.groupId(), sharedGroup);
    }

    // The downloader's private files (a copy of the cookies, a proxy's password) are the
    // account's alone, and the container, which runs as the account, reads them: the
    // downloader asks for the proxy named only in its private configuration file (the
    // engine's containers have no network, so the proxy's name does not resolve, where a
    // download without it would meet a closed port), writes its cookie jar back to the
    // copy, and the folder is gone afterwards all the same.
    void theDownloadersPrivateFilesAreReadByTheAccountsContainer()
    {
        qputenv("XDG_CACHE_HOME", m_home.filePath(u"cache"_s).toUtf8());
        const QString cookies = m_home.filePath(u"cookies.txt"_s);
        const QByteArray jar = "127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tsecret-session\n";
        writeFile(cookies, jar);
        const QString folder = m_home.filePath(u"downloads"_s);
        QVERIFY(QDir().mkpath(folder));
        TestServices env;
        YtdScreenState state(env.services);
        state._cookiesFile = cookies;
        state._proxyField = u"http://me:pw@proxy.invalid:3128"_s;
        state._outputDirectory = folder;
        state._urlField = u"http://127.0.0.1:9/clip.mkv"_s;
        QCoro::waitFor(state._startDownload());
        const QString errors = state._logs->lines().filter(YtdScreenState::errorPrefix).join(u'\n');
        QVERIFY2(errors.contains(u"name resolution"_s) || errors.contains(u"not known"_s), qPrintable(errors));
        QVERIFY2(!errors.contains(u"Connection refused"_s) && !errors.contains(u"does not exist"_s),
                 qPrintable(errors));
        QCOMPARE(readFile(cookies), jar);
        const QDir privateRoot(files::privateFoldersRoot());
        QCOMPARE(privateRoot.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        const QStringList strangers = notOurs(m_home.path());
        QVERIFY2(strangers.isEmpty(), qPrintable(strangers.join(u'\n')));
    }
};

QTEST_MAIN(OwnershipE2eTest)
#include "ownership_e2e_test.moc"
