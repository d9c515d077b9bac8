// The download queue against the stand-in docker: notices, the folder panel, the log
// of a queue with a failing item, the progress and error rules, values read per run
// and per item, start failures, and a queue whose screen is left. The cookies file: its
// choice kept across restarts and forgotten at sign-out, its private copy for each
// address, gone however the address ended; a proxy's password, which reaches the
// downloader through the same folder and nowhere else; the explanations that name the
// cookies file's button.

#include "core/commands/ytdlp.h"
#include "core/files/private_folder.h"
#include "core/jobs/explanations.h"
#include "core/screens/tool_update_state.h"
#include "core/screens/ytd_arguments.h"
#include "core/screens/ytd_cookies.h"
#include "core/screens/ytd_screen_state.h"
#include "core/session/preferences_store.h"
#include "core/session/sign_in.h"
#include "support/fake_docker.h"
#include "support/files.h"
#include "support/test_services.h"
#include "core/log/live_log.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace corvalo;
using namespace corvalo::testing;

namespace {
const QString separator = QStringLiteral("-----------------------------------------");

struct Fixture
{
    FakeDocker fake;
    TestServices env{[this] { return fake.searchPath() + QStringLiteral(":/usr/bin:/bin"); }};
    YtdScreenState state{env.services};

    Fixture() { state._outputDirectory = QStringLiteral("/home/u/Downloads"); }
    QStringList log() const { return state._logs->lines(); }
};

QString header(int k, int n, const QString &address)
{
    return QStringLiteral("⏳ [%1/%2] กำลังดึงข้อมูล: ").arg(k).arg(n) + address;
}

const QByteArray cookieLine = QByteArrayLiteral(".example.com\tTRUE\t/\tTRUE\t0\tsid\tSECRET-SESSION\n");

// The host folder that a run's arguments mount at /private; empty when none is.
QString privateFolderOf(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument.endsWith(u':' + commands::privateMount))
            return argument.chopped(commands::privateMount.size() + 1);
    }
    return {};
}

// What the private folders' root holds: nothing once every address has ended.
QStringList privateLeftovers()
{
    return QDir(files::privateFoldersRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

QString recorded(const QString &name)
{
    return QString::fromUtf8(
        readFile(QStringLiteral(CORVALO_SOURCE_DIR "/tests/data/failures/") + name + QStringLiteral(".txt")));
}
} // namespace

class YtdScreenStateTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_cache;
    QTemporaryDir m_home;

    // A cookies file of the user's, with `contents`.
    QString cookiesFile(const QByteArray &contents, const QString &name = QStringLiteral("cookies.txt"))
    {
        const QString path = m_home.filePath(name);
        writeFile(path, contents);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The private folders go under the cache folder: a temporary one of the test's.
        qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
    }
    // A failed case may leave a run behind; the next case starts without its folders.
    void cleanup()
    {
        if (QTest::currentTestFailed())
            QDir(files::privateFoldersRoot()).removeRecursively();
    }

    void missingInputsAreReportedInOrder_data()
    {
        // clang-format off
        QTest::addColumn<QString>("addresses");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("notice");
        QTest::newRow("neither: only the first notice") << " \n\t\n" << false << YtdScreenState::noAddressNotice;
        QTest::newRow("blank addresses") << "\n   \n" << true << YtdScreenState::noAddressNotice;
        QTest::newRow("no folder") << "https://a" << false << YtdScreenState::noFolderNotice;
        // clang-format on
    }
    void missingInputsAreReportedInOrder()
    {
        QFETCH(QString, addresses);
        QFETCH(bool, folder);
        QFETCH(QString, notice);
        Fixture f;
        if (!folder)
            f.state._outputDirectory.reset();
        f.state._urlField = addresses;
        QCoro::waitFor(f.state._startDownload());
        QCOMPARE(f.env.notices.texts(), QStringList{notice});
        QCOMPARE(f.fake.callCount(), 0);
        QCOMPARE(f.state._urlField, addresses);
        QVERIFY(f.log().isEmpty());
    }

    void pickDirectoryKeepsTheChoiceOnCancel()
    {
        Fixture f;
        f.env.panels.folderAnswers.enqueue(QStringLiteral("/new"));
        QCoro::waitFor(f.state._pickDirectory());
        QCOMPARE(f.state._outputDirectory, std::optional<QString>(QStringLiteral("/new")));
        QCoro::waitFor(f.state._pickDirectory());
        QCOMPARE(f.state._outputDirectory, std::optional<QString>(QStringLiteral("/new")));
    }

    void threeAddressesWithTheSecondFailing()
    {
        Fixture f;
        f.fake.setScript(1, QStringLiteral("out [download]   1.0%\\n[download]  50.0%\\n\nsleep 0.2\n"
                                           "out [download] 100%\\n\nexit 0\n"));
        f.fake.setScript(2, QStringLiteral("err ERROR: Unsupported URL: x\\n\nexit 1\n"));
        f.fake.setScript(3, QStringLiteral("out [generic] done\\n\nexit 0\n"));
        f.state._urlField = QStringLiteral("  https://a/1 \n\nx\n\thttps://a/1\n");
        QCoro::waitFor(f.state._startDownload());

        QCOMPARE(f.fake.callCount(), 3);
        QCOMPARE(
            f.log(),
            (QStringList{
                QStringLiteral("🚀 พบลิงก์ทั้งหมด 3 รายการ กำลังเริ่มคิวดาวน์โหลด..."),
                QStringLiteral("🎥 ความละเอียด: Best (ดีที่สุดเท่าที่มี) | นามสกุลไฟล์: MKV"),
                separator,
                header(1, 3, QStringLiteral("https://a/1")),
                QStringLiteral("[download] 100%"),
                QStringLiteral("✅ คิวที่ 1 เสร็จสมบูรณ์!"),
                separator,
                header(2, 3, QStringLiteral("x")),
                QStringLiteral("❌ Error: ERROR: Unsupported URL: x\n"),
                QStringLiteral(
                    "⚠️ คิวที่ 2 สิ้นสุดด้วยข้อผิดพลาด (Exit Code: 1)"),
                *explain::forRun({explain::Tool::Downloader, 1, QStringLiteral("ERROR: Unsupported URL: x\n")}),
                separator,
                header(3, 3, QStringLiteral("https://a/1")),
                QStringLiteral("[generic] done"),
                QStringLiteral("✅ คิวที่ 3 เสร็จสมบูรณ์!"),
                separator,
                QStringLiteral("🎉 ดาวน์โหลดครบทั้ง 3 รายการเรียบร้อยแล้ว!"),
            }));
        QCOMPARE(f.fake.arguments(3),
                 ytd::ytdArguments(QStringLiteral("/home/u/Downloads"), QString(), ytd::bestQuality,
                                   QStringLiteral("MKV"), QStringLiteral("https://a/1")));
        QVERIFY(!f.state._isDownloading);
        QVERIFY(f.state._urlField.isEmpty());
        QCOMPARE(f.state._outputDirectory, std::optional<QString>(QStringLiteral("/home/u/Downloads")));
    }

    void errorChunksStayWholeAndProgressReplacesTheLastLineOfEitherStream()
    {
        Fixture f;
        f.fake.setScript(QStringLiteral("out [download] 10%\\n\nsleep 0.2\n"
                                        "err WARNING: slow [download] mirror\\n\nsleep 0.2\n"
                                        "out [download] 20%\\n\nsleep 0.2\n"
                                        "err   \nsleep 0.2\n"
                                        "out [info] x\\n[download] 30%\\n\nexit 0\n"));
        f.state._urlField = QStringLiteral("u");
        QCoro::waitFor(f.state._startDownload());
        QCOMPARE(f.log().mid(4, 4), (QStringList{
                                        QStringLiteral("[download] 10%"),
                                        QStringLiteral("[download] 20%"), // replaced the error line
                                        QStringLiteral("❌ Error:   "),
                                        QStringLiteral("[info] x"),
                                    }));
        QCOMPARE(f.log().at(8), QStringLiteral("[download] 30%"));
    }

    void aWarningChunkIsOneLineWithItsLineBreak()
    {
        Fixture f;
        f.fake.setScript(QStringLiteral("err WARNING: a\\n\nexit 0\n"));
        f.state._urlField = QStringLiteral("u");
        QCoro::waitFor(f.state._startDownload());
        QCOMPARE(f.log().at(4), QStringLiteral("❌ Error: WARNING: a\n"));
        QCOMPARE(f.log().at(5), QStringLiteral("✅ คิวที่ 1 เสร็จสมบูรณ์!"));
    }

    void proxyIsReadOnceAndChoicesAtEachItem()
    {
        Fixture f;
        f.fake.setScript(1, QStringLiteral("wait-file go\nexit 0\n"));
        f.state._urlField = QStringLiteral("https://a\nhttps://b");
        f.state._proxyField = QStringLiteral("  http://127.0.0.1:8080 \n");
        auto running = f.state._startDownload();
        QVERIFY(waitUntil([&] { return f.fake.callCount() == 1; }));
        f.state._proxyField = QStringLiteral("http://other:1");
        f.state._selectQuality(QStringLiteral("720p"));
        f.state._selectFormat(QStringLiteral("MP4"));
        f.state._urlField += QStringLiteral("\nhttps://typed-during-the-run");
        f.fake.release(QStringLiteral("go"));
        QVERIFY(waitUntil([&] { return running.isReady(); }));

        const QString proxy = QStringLiteral("http://127.0.0.1:8080");
        QCOMPARE(f.fake.callCount(), 2);
        QCOMPARE(f.fake.arguments(1), ytd::ytdArguments(QStringLiteral("/home/u/Downloads"), proxy, ytd::bestQuality,
                                                        QStringLiteral("MKV"), QStringLiteral("https://a")));
        QCOMPARE(f.fake.arguments(2),
                 ytd::ytdArguments(QStringLiteral("/home/u/Downloads"), proxy, QStringLiteral("720p"),
                                   QStringLiteral("MP4"), QStringLiteral("https://b")));
        QCOMPARE(f.log().at(1), QStringLiteral("🎥 ความละเอียด: Best (ดีที่สุดเท่าที่มี) | นามสกุลไฟล์: MKV"));
        QVERIFY(f.state._urlField.isEmpty());
        QCOMPARE(f.state._proxyField, QStringLiteral("http://other:1"));
    }

    void aSpacesOnlyProxyAddsNoProxy()
    {
        Fixture f;
        f.state._urlField = QStringLiteral("u");
        f.state._proxyField = QStringLiteral("   ");
        QCoro::waitFor(f.state._startDownload());
        QVERIFY(!f.fake.arguments(1).contains(QStringLiteral("--proxy")));
    }

    void aStartFailureAbandonsTheQueueWithoutASummary()
    {
        TestServices env([] { return QStringLiteral("/nonexistent-corvalo"); });
        YtdScreenState state(env.services);
        state._outputDirectory = QStringLiteral("/d");
        state._urlField = QStringLiteral("https://a\nhttps://b");
        QCoro::waitFor(state._startDownload());

        const QStringList log = state._logs->lines();
        QCOMPARE(log.size(), 6);
        QCOMPARE(log.at(3), header(1, 2, QStringLiteral("https://a")));
        QVERIFY(log.at(4).startsWith(QStringLiteral("❌ ไม่สามารถรันระบบได้: ")));
        QVERIFY(log.at(5).startsWith(QStringLiteral("💡 ไม่พบคำสั่ง docker")));
        QVERIFY(!state._isDownloading);
        QVERIFY(state._urlField.isEmpty());
        QCOMPARE(state._outputDirectory, std::optional<QString>(QStringLiteral("/d")));
    }

    void aLeftScreenStopsTheQueueAfterTheItemInFlight()
    {
        FakeDocker fake;
        TestServices env([&] { return fake.searchPath() + QStringLiteral(":/usr/bin:/bin"); });
        auto *state = new YtdScreenState(env.services);
        state->_outputDirectory = QStringLiteral("/d");
        state->_urlField = QStringLiteral("https://a\nhttps://b");
        fake.setScript(QStringLiteral("wait-file go\nout [download] 100%\\n\nerr late\\n\nexit 0\n"));
        auto running = state->_startDownload();
        QVERIFY(waitUntil([&] { return fake.callCount() == 1; }));
        delete state;
        fake.release(QStringLiteral("go"));
        QVERIFY(waitUntil([&] { return running.isReady(); }));
        QCOMPARE(fake.callCount(), 1);
        QCOMPARE(env.runner.runningCount(), 0);
        // The jobs list and the notice tell what the queue left undone.
        QCOMPARE(env.jobs.ended().size(), 1);
        const Job *job = env.jobs.ended().first();
        QCOMPARE(job->notRun(), 1);
        QCOMPARE(job->output(), std::optional<QString>(QStringLiteral("/d")));
        QCOMPARE(endedJobText(*job), job->summary() + u'\n' + Job::notRunLine(1));
        QCOMPARE(
            Job::notRunLine(1),
            QStringLiteral(
                "⏭️ ไม่ได้ทำอีก 1 รายการ (ออกจากหน้าจอก่อนถึงคิว)"));
    }

    // "ทำพร้อมกัน" at 2: two addresses download at once, the third starts when one ends;
    // each line of an address begins with its place, the progress reports stay on the
    // job's bar (the queue's share), and a stop with two in flight starts no third.
    void twoAddressesAtOnce()
    {
        Fixture f;
        f.state._setConcurrency(2);
        QCOMPARE(f.env.preferences->textValue(PreferencesStore::downloaderConcurrencyKey), QStringLiteral("2"));
        f.state._setConcurrency(0);
        QCOMPARE(f.state._concurrency, 1);
        f.state._setConcurrency(2);
        // Every run names its own file, reports 40%, and waits for its own "go".
        f.fake.setScript(QStringLiteral("out [download] Destination: /downloads/clip{item}.mkv\\n\n"
                                        "out [download]  40.0% of 1.00MiB at 1.00MiB/s ETA 00:01\\n\n"
                                        "mark started{item}\nwait-file go{item}\n"
                                        "out [download] 100% of 1.00MiB in 00:00:01 at 1.00MiB/s\\n\nexit 0\n"));
        f.fake.setPrintScript(QStringLiteral("out /downloads/clip{item}.mkv\\n\nexit 0\n"));
        f.state._urlField = QStringLiteral("https://a/1\nhttps://a/2\nhttps://a/3");
        auto run = f.state._startDownload();
        QVERIFY(waitUntil(
            [&] { return f.fake.marked(QStringLiteral("started1")) && f.fake.marked(QStringLiteral("started2")); }));
        QTest::qWait(200);
        QVERIFY(!f.fake.marked(QStringLiteral("started3")));
        // Both at 40%: the queue is 0.8 of an address of three along.
        const Job *job = f.env.jobs.running().first();
        QVERIFY(waitUntil([&] { return qAbs(job->progress().percent.value_or(0) - 80.0 / 3) < 0.01; }));
        f.fake.release(QStringLiteral("go2"));
        QVERIFY(waitUntil([&] { return f.fake.marked(QStringLiteral("started3")); }));
        f.fake.release(QStringLiteral("go1"));
        f.fake.release(QStringLiteral("go3"));
        QVERIFY(waitUntil([&] { return run.isReady(); }));

        const QStringList lines = f.log();
        QCOMPARE(lines.mid(lines.size() - 2),
                 (QStringList{separator, QStringLiteral("🎉 ดาวน์โหลดครบทั้ง 3 รายการเรียบร้อยแล้ว!")}));
        const QStringList itemLines = lines.mid(2, lines.size() - 4);
        for (const QString &line : itemLines)
            QVERIFY2(QRegularExpression(QStringLiteral("^\\[[123]/3\\] ")).match(line).hasMatch(), qPrintable(line));
        for (const QString &k : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}) {
            const QString place = QStringLiteral("[%1/3] ").arg(k);
            QVERIFY(itemLines.contains(place + QStringLiteral("⏳ กำลังดึงข้อมูล: https://a/") + k));
            QVERIFY(itemLines.contains(place + QStringLiteral("[download] Destination: /downloads/clip") + k
                                       + QStringLiteral(".mkv")));
            QVERIFY(itemLines.contains(place + QStringLiteral("[download] 100% of 1.00MiB in 00:00:01 at 1.00MiB/s")));
            QVERIFY(itemLines.contains(place + QStringLiteral("✅ คิวที่ %1 เสร็จสมบูรณ์!").arg(k)));
        }
        QVERIFY(!lines.join(u'\n').contains(QStringLiteral("40.0%")));
        QCOMPARE(f.env.jobs.ended().first()->ending()->outcome, JobOutcome::Done);

        // A stop with two in flight.
        Fixture g;
        g.state._setConcurrency(2);
        g.fake.setScript(QStringLiteral("out [download] Destination: /downloads/clip{item}.mkv\\n\n"
                                        "mark started{item}\nwait-file never\nexit 0\n"));
        g.fake.setPrintScript(QStringLiteral("out /downloads/clip{item}.mkv\\n\nexit 0\n"));
        g.state._urlField = QStringLiteral("https://a/1\nhttps://a/2\nhttps://a/3");
        auto stopped = g.state._startDownload();
        QVERIFY(waitUntil(
            [&] { return g.fake.marked(QStringLiteral("started1")) && g.fake.marked(QStringLiteral("started2")); }));
        g.env.jobs.running().first()->stop();
        QVERIFY(waitUntil([&] { return stopped.isReady(); }, 30000));
        QVERIFY(!g.fake.marked(QStringLiteral("started3")));
        for (int call = 1; call <= g.fake.callCount(); ++call)
            QVERIFY(!g.fake.rawArguments(call).contains(QStringLiteral("https://a/3")));
        QCOMPARE(g.env.jobs.ended().first()->ending()->outcome, JobOutcome::Stopped);
        QCOMPARE(g.env.runner.runningCount(), 0);
    }

    // Two downloaders of one session into one folder. The second asks the downloader for
    // its file's name first (the same options, "--print filename"); one that names the
    // file the first writes waits until the first ended, one that names another starts.
    void aDownloadWaitsWhileAnotherWritesItsFile_data()
    {
        QTest::addColumn<QString>("named");
        QTest::addColumn<bool>("waits");
        QTest::newRow("the same file") << "/downloads/clip_[clip].mkv" << true;
        QTest::newRow("another file") << "/downloads/other_[other].mkv" << false;
    }
    void aDownloadWaitsWhileAnotherWritesItsFile()
    {
        QFETCH(QString, named);
        QFETCH(bool, waits);
        Fixture f;
        YtdScreenState second(f.env.services);
        second._outputDirectory = f.state._outputDirectory;
        // The first writes clip_[clip]: its destination line may come in two chunks.
        f.fake.setScript(1, QStringLiteral("out [download] Destination: /downloads/cli\nsleep 0.05\n"
                                           "out p_[clip].f137.mp4\\n\nmark writing\nwait-file go\n"
                                           "mark first-ended\nexit 0\n"));
        f.fake.setScript(2, QStringLiteral("out ") + named + QStringLiteral("\\n\nexit 0\n"));
        f.fake.setScript(3, QStringLiteral("mark second-started\nexit 0\n"));
        f.state._urlField = QStringLiteral("https://youtu.be/clip");
        second._urlField = QStringLiteral("https://www.youtube.com/watch?v=clip&t=5");
        auto first = f.state._startDownload();
        QVERIFY(waitUntil([&] { return f.fake.marked(QStringLiteral("writing")); }));
        auto running = second._startDownload();
        QVERIFY(waitUntil([&] { return !f.fake.arguments(2).isEmpty(); }));
        QCOMPARE(f.fake.arguments(2), ytd::nameArguments(f.fake.arguments(1))
                                          .replaceInStrings(QStringLiteral("https://youtu.be/clip"), second._urlField));
        if (waits) {
            QVERIFY(waitUntil(
                [&] { return second._logs->lines().contains(ytd::waitingLine(1, QStringLiteral("clip_[clip]"))); }));
            QTest::qWait(300); // a watch window: the second must not start meanwhile
            QCOMPARE(f.fake.callCount(), 2);
        } else {
            QVERIFY(waitUntil([&] { return f.fake.marked(QStringLiteral("second-started")); }));
            QVERIFY(!f.fake.marked(QStringLiteral("first-ended")));
        }
        f.fake.release(QStringLiteral("go"));
        QVERIFY(waitUntil([&] { return first.isReady() && running.isReady(); }));
        QVERIFY(f.fake.marked(QStringLiteral("second-started")));
        QVERIFY(second._logs->lines().contains(ytd::namingLine(1)));
        QCOMPARE(second._logs->lines().contains(ytd::waitingLine(1, QStringLiteral("clip_[clip]"))), waits);
        QVERIFY(second._logs->lines().contains(QStringLiteral("✅ คิวที่ 1 เสร็จสมบูรณ์!")));
        // The first downloader asked nothing: it was alone in the folder.
        QVERIFY(!f.state._logs->lines().contains(ytd::namingLine(1)));
    }

    void theDownloadersOwnLinesNameItsFile_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("path");
        QTest::newRow("destination") << "[download] Destination: /downloads/a b_[x].mp4"
                                     << "/downloads/a b_[x].mp4";
        QTest::newRow("done before") << "[download] /downloads/a_[x].mkv has already been downloaded\r"
                                     << "/downloads/a_[x].mkv";
        QTest::newRow("progress") << "[download]  10.0% of 1.00MiB" << QString();
        QTest::newRow("after a report left open")
            << "[download]   0.0% of 1.00MiB\r[download] Destination: /downloads/c.mp4"
            << "/downloads/c.mp4";
        QTest::newRow("merger") << "[Merger] Merging formats into \"/downloads/a_[x].mkv\"" << QString();
        QTest::newRow("an error that quotes one") << "❌ Error: [download] Destination: x" << QString();
    }
    void theDownloadersOwnLinesNameItsFile()
    {
        QFETCH(QString, line);
        QFETCH(QString, path);
        QCOMPARE(commands::downloadDestination(line), path.isEmpty() ? std::nullopt : std::optional<QString>(path));
    }

    void theCookiesFileIsCheckedKeptAndForgottenAtSignOut()
    {
        Fixture f;
        QVERIFY(!f.state._cookiesFile);
        // Not a cookies file: refused, nothing kept.
        const QString json = cookiesFile(R"([{"name": "sid", "value": "SECRET-SESSION"}])", QStringLiteral("c.json"));
        f.env.panels.fileAnswers.enqueue(json);
        QCoro::waitFor(f.state._pickCookiesFile());
        QCOMPARE(f.env.notices.texts(), QStringList{ytd::cookiesNotice(ytd::checkCookiesFile(json), json)});
        QVERIFY(!f.state._cookiesFile);
        QVERIFY(!f.env.preferences->textValue(PreferencesStore::cookiesFileKey));
        QVERIFY(!f.env.panels.groupsAsked.first()); // any file: exports are named as their makers like

        const QString good = cookiesFile(cookieLine);
        f.env.panels.fileAnswers.enqueue(good);
        QCoro::waitFor(f.state._pickCookiesFile());
        QCOMPARE(f.state._cookiesFile, std::optional<QString>(good));
        // A cancelled panel, opened where the file is, keeps the choice.
        QCoro::waitFor(f.state._pickCookiesFile());
        QCOMPARE(f.env.panels.startFolders.last(), std::optional<QString>(m_home.path()));
        QCOMPARE(f.state._cookiesFile, std::optional<QString>(good));
        QCOMPARE(f.env.notices.texts().size(), 1);

        // Kept across restarts (the path, never what the file holds)...
        QCOMPARE(YtdScreenState(f.env.services)._cookiesFile, std::optional<QString>(good));
        QVERIFY(!readFile(f.env.preferences->location()).contains("SECRET-SESSION"));
        // ...until cleared,
        f.state._clearCookiesFile();
        QVERIFY(!f.state._cookiesFile);
        QVERIFY(!YtdScreenState(f.env.services)._cookiesFile);
        // or until the user signs out.
        f.env.panels.fileAnswers.enqueue(good);
        QCoro::waitFor(f.state._pickCookiesFile());
        QVERIFY(YtdScreenState(f.env.services)._cookiesFile);
        QCoro::waitFor(forgetMember(f.env.preferences.get(), f.env.services.credentials));
        QVERIFY(!YtdScreenState(f.env.services)._cookiesFile);
    }

    void aCookiesFileThatIsGoneOrSpoiltIsToldBeforeAnythingStarts_data()
    {
        QTest::addColumn<bool>("gone");
        QTest::newRow("gone") << true;
        QTest::newRow("no longer a cookies file") << false;
    }
    void aCookiesFileThatIsGoneOrSpoiltIsToldBeforeAnythingStarts()
    {
        QFETCH(bool, gone);
        Fixture f;
        const QString path = cookiesFile(cookieLine);
        f.state._cookiesFile = path;
        if (gone)
            QFile::remove(path);
        else
            writeFile(path, "sid=SECRET-SESSION\n");
        f.state._urlField = QStringLiteral("https://a");
        QCoro::waitFor(f.state._startDownload());
        QCOMPARE(f.env.notices.texts(), QStringList{ytd::cookiesNotice(ytd::checkCookiesFile(path), path)});
        QCOMPARE(f.fake.callCount(), 0);
        QVERIFY(f.log().isEmpty());
        QCOMPARE(f.state._urlField, QStringLiteral("https://a"));
        QCOMPARE(f.state._cookiesFile, std::optional<QString>(path)); // it may come back
    }

    void eachAddressGetsAPrivateCopyThatGoesWithIt()
    {
        Fixture f;
        const QString path = cookiesFile(cookieLine);
        const QDateTime modified = QFileInfo(path).lastModified();
        f.state._cookiesFile = path;
        f.fake.setScript(1, QStringLiteral("mark started-1\nwait-file go\nexit 0\n"));
        f.fake.setScript(2, QStringLiteral("mark started-2\nwait-file again\nerr ERROR: HTTP Error 403: Forbidden\\n\n"
                                           "exit 1\n"));
        f.state._urlField = QStringLiteral("https://a\nhttps://b");
        auto running = f.state._startDownload();

        QStringList folders;
        for (const auto &[call, release] :
             {std::pair{1, QStringLiteral("go")}, std::pair{2, QStringLiteral("again")}}) {
            QVERIFY(waitUntil([&] { return f.fake.marked(QStringLiteral("started-%1").arg(call)); }));
            const QString folder = privateFolderOf(f.fake.arguments(call));
            QVERIFY2(QFileInfo(folder).path() == files::privateFoldersRoot(), qPrintable(folder));
            QCOMPARE(f.fake.arguments(call),
                     ytd::ytdArguments(QStringLiteral("/home/u/Downloads"), QString(), ytd::bestQuality,
                                       QStringLiteral("MKV"),
                                       call == 1 ? QStringLiteral("https://a") : QStringLiteral("https://b"),
                                       {folder, true}));
            // The copy, header first, and nothing else of the user's; the other address's is gone.
            QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{commands::cookiesCopyName});
            QCOMPARE(readFile(folder + u'/' + commands::cookiesCopyName), "# Netscape HTTP Cookie File\n" + cookieLine);
            QCOMPARE(privateLeftovers().size(), 2); // the folder and its lock
            folders.append(folder);
            f.fake.release(release);
        }
        QVERIFY(waitUntil([&] { return running.isReady(); }));
        QVERIFY(folders.at(0) != folders.at(1));
        QCOMPARE(privateLeftovers(), QStringList());
        QCOMPARE(readFile(path), cookieLine);
        QCOMPARE(QFileInfo(path).lastModified(), modified);
        QVERIFY(!f.log().join(u'\n').contains(QStringLiteral("SECRET-SESSION")));
    }

    void aStopInTheMiddleOfAnAddressLeavesNoCopy()
    {
        Fixture f;
        f.state._cookiesFile = cookiesFile(cookieLine);
        f.fake.setScript(1, QStringLiteral("out [download]  10.0% of 1.00MiB\\n\nwait-file never\n"));
        f.state._urlField = QStringLiteral("https://a\nhttps://b");
        auto running = f.state._startDownload();
        QVERIFY(waitUntil([&] { return f.fake.callCount() == 1 && !privateLeftovers().isEmpty(); }));
        f.state._stop();
        QVERIFY(waitUntil([&] { return running.isReady(); }, 30000));
        QCOMPARE(f.log().last(), JobScreenState::stoppedLine);
        QCOMPARE(privateLeftovers(), QStringList());
    }

    // A cookies file that breaks, or goes, while a queue runs fails the addresses that
    // start meanwhile; the queue goes on, and runs again once the file is put back.
    void aCookiesFileSpoiltDuringTheQueueFailsItsAddressesAndTheQueueGoesOn()
    {
        Fixture f;
        const QString path = cookiesFile(cookieLine);
        f.state._cookiesFile = path;
        f.fake.setScript(1, QStringLiteral("wait-file go\nexit 0\n"));
        f.fake.setScript(2, QStringLiteral("exit 0\n"));
        f.state._urlField = QStringLiteral("https://a\nhttps://b\nhttps://c\nhttps://d");
        auto running = f.state._startDownload();
        QVERIFY(waitUntil([&] { return f.fake.callCount() == 1; }));
        writeFile(path, cookieLine + "sid SECRET-SESSION\n");
        const QString spoilt = ytd::cookiesNotice(ytd::checkCookiesFile(path), path);
        // The second address fails at its start; the file is mended before the fourth.
        QObject::connect(f.state._logs, &LiveLog::appended, &f.state, [&] {
            if (f.log().filter(ytd::notStartedLine(3, spoilt)).size() == 1 && readFile(path) != cookieLine)
                writeFile(path, cookieLine);
        });
        f.fake.release(QStringLiteral("go"));
        QVERIFY(waitUntil([&] { return running.isReady(); }));
        QCOMPARE(f.fake.callCount(), 2);
        QCOMPARE(f.fake.arguments(2).last(), QStringLiteral("https://d"));
        const QStringList log = f.log();
        for (int k : {2, 3}) {
            const qsizetype at = log.indexOf(ytd::notStartedLine(k, spoilt));
            QVERIFY2(at > 0, qPrintable(log.join(u'\n')));
            QCOMPARE(log.at(at - 1), header(k, 4, k == 2 ? QStringLiteral("https://b") : QStringLiteral("https://c")));
            QCOMPARE(log.at(at + 1), ytd::cookiesExplanation);
            QVERIFY(ytd::cookiesExplanation.contains(u'"' + YtdScreenState::pickCookiesText + u'"'));
        }
        QCOMPARE(log.last(), QStringLiteral("🎉 ดาวน์โหลดครบทั้ง 4 รายการเรียบร้อยแล้ว!"));
        const Job *job = f.env.jobs.ended().first();
        QCOMPARE(job->summary(), ytd::failedSummary(4, 2));
        QCOMPARE(job->explanation(), ytd::cookiesExplanation);
        QVERIFY(!log.join(u'\n').contains(QStringLiteral("SECRET-SESSION")));
        QCOMPARE(privateLeftovers(), QStringList());
        QVERIFY(f.state._urlField.isEmpty());
    }

    // A private folder that cannot be made fails its address the same way.
    void aPrivateFolderThatCannotBeMadeFailsItsAddress()
    {
        Fixture f;
        f.state._cookiesFile = cookiesFile(cookieLine);
        // The private folders' root is taken by a file.
        QDir(files::privateFoldersRoot()).removeRecursively();
        QDir().mkpath(QFileInfo(files::privateFoldersRoot()).path());
        writeFile(files::privateFoldersRoot(), "in the way");
        f.fake.setScript(QStringLiteral("exit 0\n"));
        f.state._urlField = QStringLiteral("https://a\nhttps://b");
        QCoro::waitFor(f.state._startDownload());
        QFile::remove(files::privateFoldersRoot());
        QCOMPARE(f.fake.callCount(), 0);
        const QStringList log = f.log();
        QCOMPARE(log.filter(QStringLiteral("⚠️ คิวที่ ")).size(), 2);
        QVERIFY2(log.contains(ytd::privateFolderExplanation(files::privateFoldersRoot())), qPrintable(log.join(u'\n')));
        QCOMPARE(log.last(), QStringLiteral("🎉 ดาวน์โหลดครบทั้ง 2 รายการเรียบร้อยแล้ว!"));
        QCOMPARE(f.env.jobs.ended().first()->summary(), ytd::failedSummary(2, 2));
    }

    void aProxyPasswordReachesTheDownloaderOnlyThroughItsPrivateFolder()
    {
        Fixture f;
        const QString proxy = QStringLiteral("http://me:pw-SECRET@127.0.0.1:3128");
        f.fake.setScript(
            QStringLiteral("mark started\nwait-file go\nerr ERROR: Unable to connect to proxy\\n\nexit 1\n"));
        f.state._proxyField = u' ' + proxy;
        f.state._urlField = QStringLiteral("https://a");
        auto running = f.state._startDownload();
        QVERIFY(waitUntil([&] { return f.fake.marked(QStringLiteral("started")); }));
        const QString folder = privateFolderOf(f.fake.arguments(1));
        QCOMPARE(f.fake.arguments(1),
                 ytd::ytdArguments(QStringLiteral("/home/u/Downloads"), proxy, ytd::bestQuality, QStringLiteral("MKV"),
                                   QStringLiteral("https://a"), {folder, false}));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{commands::privateConfigName});
        QCOMPARE(readFile(folder + u'/' + commands::privateConfigName), commands::privateConfig(proxy));
        QVERIFY(!f.fake.rawArguments(1).join(u' ').contains(QStringLiteral("pw-SECRET")));
        f.fake.release(QStringLiteral("go"));
        QVERIFY(waitUntil([&] { return running.isReady(); }));
        // The failure is still told as a proxy's, and nothing shows the password.
        QVERIFY(f.log().filter(QStringLiteral("💡 ")).value(0).startsWith(QStringLiteral("💡 เชื่อมต่อผ่าน Proxy ไม่ได้")));
        QVERIFY(!f.log().join(u'\n').contains(QStringLiteral("pw-SECRET")));
        QVERIFY(!f.env.jobs.ended().first()->description().contains(QStringLiteral("pw-SECRET")));
        QCOMPARE(privateLeftovers(), QStringList());
    }

    // What the site says when it wants to know who asks: its explanation names the
    // cookies file's button, and where a newer downloader may get through, the tools'
    // update as well.
    void theSitesRefusalsNameTheCookiesButton_data()
    {
        QTest::addColumn<QString>("recording");
        QTest::addColumn<bool>("throughProxy");
        QTest::addColumn<bool>("update");
        QTest::newRow("bot check") << "source_ytdlp_bot_check" << false << true;
        QTest::newRow("403") << "ytdlp_http_403" << false << true;
        QTest::newRow("403 through a proxy") << "ytdlp_proxy_denies" << true << true;
        QTest::newRow("members only") << "source_ytdlp_members" << false << false;
        QTest::newRow("age-gated") << "source_ytdlp_age" << false << false;
        QTest::newRow("private") << "source_ytdlp_private" << false << false;
    }
    void theSitesRefusalsNameTheCookiesButton()
    {
        QFETCH(QString, recording);
        QFETCH(bool, throughProxy);
        QFETCH(bool, update);
        const std::optional<QString> line = explain::forRun(
            {explain::Tool::Downloader, 1, recorded(recording), {}, throughProxy});
        QVERIFY(line);
        QVERIFY2(line->contains(u'"' + YtdScreenState::pickCookiesText + u'"'), qPrintable(*line));
        QCOMPARE(line->contains(u'"' + ToolUpdateState::description + u'"'), update);
    }
};

QTEST_MAIN(YtdScreenStateTest)
#include "ytd_screen_state_test.moc"
