// Work killed with SIGKILL and taken up by the next start, on the real engine: an Auto
// Batch killed while a tool's container runs, between two steps, and right after a move,
// goes on to the tree an uninterrupted run makes (each video byte for byte the original,
// every file whole, nothing else, no container left); "ทิ้ง" after a kill leaves every
// file of the user's and every finished output; a download killed while a slow server
// sends goes on to one complete file and no partial one.
#include "core/commands/docker.h"
#include "core/jobs/container_names.h"
#include "support/bencode.h"
#include "support/local_http_server.h"
#include "support/real_engine.h"
#include "support/test_services.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using namespace corvalo;
using namespace corvalo::testing;

namespace {

const QString announce = QStringLiteral("https://tracker.example.org/announce.php?passkey=0123456789abcdef/");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under `folder`, by its path relative to it.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// The driver in a data folder of its own, as one account's program: each start finds what
// the one before recorded.
class Driver
{
public:
    QProcessEnvironment environment(const QString &killAt = {}) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_data.path());
        environment.insert(QStringLiteral("CORVALO_ANNOUNCE"), announce);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (!killAt.isEmpty())
            environment.insert(QStringLiteral("CORVALO_KILL_AT"), killAt);
        return environment;
    }
    // Runs the driver to its end; `output` gets what it printed.
    QProcess::ExitStatus run(const QStringList &arguments, const QString &killAt = {}, QByteArray *output = nullptr,
                             int *exitCode = nullptr) const
    {
        QProcess process;
        process.setProcessEnvironment(environment(killAt));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(CORVALO_WORK_DRIVER), arguments);
        // The test's own server answers while the driver runs.
        waitUntil([&] { return process.state() == QProcess::NotRunning; }, 600000);
        if (output)
            *output = process.readAllStandardOutput();
        if (exitCode)
            *exitCode = process.exitCode();
        return process.exitStatus();
    }
    QString dataFolder() const { return m_data.path(); }

private:
    QTemporaryDir m_data;
};

// The containers of the driver's account: its key is drawn from the id in its data folder
// and the host name, as the program draws it.
QStringList accountContainers(const QString &dataFolder)
{
    QFile idFile(dataFolder + QStringLiteral("/Corvalo/container-owner-id"));
    if (!idFile.open(QIODevice::ReadOnly))
        return {};
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(idFile.readAll().trimmed() + '@' + QSysInfo::machineHostName().toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(12));
    QByteArray output;
    runDocker(containers::listArguments(key), &output);
    return containers::namesOf(QString::fromUtf8(output), key);
}

} // namespace

class ResumeE2eTest : public QObject
{
    Q_OBJECT
    QByteArray m_clip;

    // Two videos in a fresh folder: the one that is killed, and one never begun.
    QStringList place(const QTemporaryDir &folder)
    {
        QStringList videos;
        for (const QString &name : {QStringLiteral("เรื่อง หนึ่ง.mkv"), QStringLiteral("Two (2024).mkv")}) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::WriteOnly))
                file.write(m_clip);
            videos.append(file.fileName());
        }
        return videos;
    }

    // The tree an uninterrupted run makes of place()'s videos.
    void checkFinishedTree(const QString &folder)
    {
        QCOMPARE(
            filesUnder(folder),
            (QStringList{QStringLiteral("Two (2024)/Two (2024).mkv"), QStringLiteral("Two (2024)/Two (2024).torrent"),
                         QStringLiteral("Two (2024)/Two (2024)_poster.jpg"),
                         QStringLiteral("Two (2024)/Two (2024)_thumb.jpg"), QStringLiteral("เรื่อง หนึ่ง/เรื่อง หนึ่ง.mkv"),
                         QStringLiteral("เรื่อง หนึ่ง/เรื่อง หนึ่ง.torrent"), QStringLiteral("เรื่อง หนึ่ง/เรื่อง หนึ่ง_poster.jpg"),
                         QStringLiteral("เรื่อง หนึ่ง/เรื่อง หนึ่ง_thumb.jpg")}));
        for (const QString &title : {QStringLiteral("เรื่อง หนึ่ง"), QStringLiteral("Two (2024)")}) {
            const QString base = folder + u'/' + title + u'/' + title;
            QCOMPARE(readFile(base + QStringLiteral(".mkv")), m_clip);
            QVERIFY(readFile(base + QStringLiteral("_thumb.jpg")).startsWith("\xFF\xD8\xFF"));
            QVERIFY(readFile(base + QStringLiteral("_thumb.jpg")).endsWith("\xFF\xD9"));
            QVERIFY(readFile(base + QStringLiteral("_poster.jpg")).startsWith("\xFF\xD8\xFF"));
            QString error;
            const std::optional<Bencode> torrent = decodeBencode(readFile(base + QStringLiteral(".torrent")), &error);
            QVERIFY2(torrent, qPrintable(error));
            QVERIFY(torrent->find("announce"));
            QCOMPARE(torrent->find("announce")->bytes, announce.toUtf8());
            const Bencode *info = torrent->find("info");
            QVERIFY(info && info->find("length"));
            QCOMPARE(info->find("length")->integer, qint64(m_clip.size()));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        CORVALO_REQUIRE_ENGINE((QStringList{commands::ffmpegImage, commands::vcsiImage, commands::mktorrentImage}));
        // A small clip longer than two minutes: the poster is taken at 00:02:00.
        QTemporaryDir source;
        QStringList arguments = commands::runIn(source.path(), commands::dataFolder, commands::ffmpegImage);
        arguments += QStringLiteral("ffmpeg -v error -f lavfi -i testsrc=size=320x180:rate=10 -t 130 "
                                    "-c:v libx264 -preset ultrafast clip.mkv")
                         .split(u' ');
        QByteArray output;
        QVERIFY2(runDocker(arguments, &output) == 0, output.constData());
        m_clip = readFile(source.filePath(QStringLiteral("clip.mkv")));
        QVERIFY(!m_clip.isEmpty());
    }

    void aKilledBatchGoesOnToTheSameTree_data()
    {
        QTest::addColumn<QString>("killAt");
        QTest::newRow("while a tool's container runs") << QStringLiteral(
            "container:🖼️ กำลังดึงระบบและสร้าง Thumbnail:1");
        QTest::newRow("between two steps") << QStringLiteral("line:🎬 กำลังสุ่มดึงภาพ Poster:1");
        QTest::newRow("right after a move") << QStringLiteral("line:🚚 ย้ายไฟล์วิดีโอเข้าโฟลเดอร์เรียบร้อย:1");
    }
    void aKilledBatchGoesOnToTheSameTree()
    {
        QFETCH(QString, killAt);
        QTemporaryDir folder;
        Driver driver;
        const QStringList videos = place(folder);
        QCOMPARE(driver.run(QStringList{QStringLiteral("batch")} + videos, killAt), QProcess::CrashExit);
        QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("Two (2024).mkv")))); // never begun

        QByteArray log;
        int exitCode = -1;
        QCOMPARE(driver.run({QStringLiteral("resume")}, {}, &log, &exitCode), QProcess::NormalExit);
        QVERIFY2(exitCode == 0, log.constData());
        QVERIFY2(log.contains("🔄"), log.constData());
        checkFinishedTree(folder.path());
        QVERIFY(QFileInfo::exists(driver.dataFolder() + QStringLiteral("/Corvalo/container-owner-id")));
        QCOMPARE(accountContainers(driver.dataFolder()), QStringList());
        // Nothing more is offered to the start after.
        QCOMPARE(driver.run({QStringLiteral("resume")}, {}, nullptr, &exitCode), QProcess::NormalExit);
        QCOMPARE(exitCode, 2);
    }

    // Killed while the sheet of the first video is being made: "ทิ้ง" removes that sheet's
    // partial file (if any) and nothing else: the moved video stays in its title folder,
    // the other where it was.
    void discardAfterAKillTouchesNothingOfTheUsers()
    {
        QTemporaryDir folder;
        Driver driver;
        const QStringList videos = place(folder);
        QFile notes(folder.filePath(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("mine");
        notes.close();
        QCOMPARE(driver.run(
                     QStringList{QStringLiteral("batch")} + videos,
                     QStringLiteral(
                         "container:🖼️ กำลังดึงระบบและสร้าง Thumbnail:1")),
                 QProcess::CrashExit);
        int exitCode = -1;
        QCOMPARE(driver.run({QStringLiteral("discard")}, {}, nullptr, &exitCode), QProcess::NormalExit);
        QCOMPARE(exitCode, 0);
        QCOMPARE(filesUnder(folder.path()), (QStringList{QStringLiteral("Two (2024).mkv"), QStringLiteral("notes.txt"),
                                                         QStringLiteral("เรื่อง หนึ่ง/เรื่อง หนึ่ง.mkv")}));
        QCOMPARE(readFile(folder.filePath(QStringLiteral("เรื่อง หนึ่ง/เรื่อง หนึ่ง.mkv"))), m_clip);
        QCOMPARE(readFile(folder.filePath(QStringLiteral("Two (2024).mkv"))), m_clip);
        QCOMPARE(driver.run({QStringLiteral("resume")}, {}, nullptr, &exitCode), QProcess::NormalExit);
        QCOMPARE(exitCode, 2);
    }

    // The server sends a quarter of the file and holds the rest: the driver is killed with
    // the download's ".part" on disk; the next start goes on to one complete file.
    void aKilledDownloadGoesOnToOneCompleteFile()
    {
        if (qEnvironmentVariableIsSet("CORVALO_ENGINE_HAS_NO_NETWORK"))
            QSKIP("the engine's containers cannot reach the test's server");
        QTemporaryDir served;
        const QByteArray body = m_clip;
        QFile file(served.filePath(QStringLiteral("clip.mkv")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(body);
        file.close();
        LocalHttpServer server(served.path());
        QVERIFY(server.listen());
        server.holdBack(QStringLiteral("clip.mkv"));
        QTemporaryDir folder;
        Driver driver;
        QProcess killed;
        killed.setProcessEnvironment(driver.environment());
        killed.setProcessChannelMode(QProcess::ForwardedChannels);
        killed.start(QStringLiteral(CORVALO_WORK_DRIVER),
                     {QStringLiteral("download"), folder.path(), server.url(QStringLiteral("clip.mkv"))});
        QVERIFY(
            waitUntil([&] { return !QDir(folder.path()).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty(); },
                      300000));
        ::kill(pid_t(killed.processId()), SIGKILL);
        QVERIFY(killed.waitForFinished(30000));
        server.holdBack({});

        QByteArray log;
        int exitCode = -1;
        QCOMPARE(driver.run({QStringLiteral("resume")}, {}, &log, &exitCode), QProcess::NormalExit);
        QVERIFY2(exitCode == 0, log.constData());
        const QStringList files = filesUnder(folder.path());
        QCOMPARE(files.size(), 1);
        QVERIFY2(!files.first().endsWith(QStringLiteral(".part")), qPrintable(files.first()));
        QCOMPARE(readFile(folder.filePath(files.first())), body);
    }
};

QTEST_MAIN(ResumeE2eTest)
#include "resume_e2e_test.moc"
