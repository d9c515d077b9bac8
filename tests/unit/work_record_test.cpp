// The work record on a real SQLite file in a temporary folder: jobs recorded through the
// session's jobs and read back by the next session, the intent log of download items and
// batch steps (a proxy's password never in the file), history pages, clearing, the
// migration from every earlier schema version, a damaged file moved aside, a full disk
// and a data folder that cannot be made, and a record opened only when first used.

#include "core/failure.h"
#include "core/jobs/job_spine.h"
#include "core/jobs/session_jobs.h"
#include "core/record/work_record.h"
#include "support/files.h"
#include "support/test_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace corvalo;
using namespace corvalo::testing;

namespace {

// A record of its own over `file`, opened, with its notices.
struct Opened
{
    explicit Opened(const QString &file)
        : record(file)
    {
        record.open(notices);
    }
    RecordingNotices notices;
    WorkRecord record;
};

// Runs `work` on a connection of the test's own to `file`, closed afterwards.
void withDatabase(const QString &file, const std::function<void(QSqlQuery &)> &work)
{
    const QString name = QStringLiteral("test-") + file;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(file);
        QVERIFY(database.open());
        QSqlQuery query(database);
        work(query);
    }
    QSqlDatabase::removeDatabase(name);
}

int userVersion(const QString &file)
{
    int version = -1;
    withDatabase(file, [&](QSqlQuery &query) {
        if (query.exec(QStringLiteral("PRAGMA user_version")) && query.next())
            version = query.value(0).toInt();
    });
    return version;
}

// Every byte of the record: the file and its journal.
QByteArray everyByte(const QString &file)
{
    return readFile(file) + readFile(file + QStringLiteral("-wal"));
}

} // namespace

class WorkRecordTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Jobs begun and ended through the session's jobs are what the next session reads:
    // the ended ones as history with every field, the one still running as unfinished.
    void theNextSessionReadsTheJobsOfThisOne()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("data/corvalo.sqlite"));
        {
            Opened first(file);
            QVERIFY(first.record.isKept());
            QVERIFY(first.notices.shown.isEmpty());
            JobSpine spine;
            first.record.follow(spine.jobs);

            Job *failed = spine.jobs.begin(QStringLiteral("แปลงไฟล์ movie.mkv"), {}, QStringLiteral("converter"));
            QVERIFY(first.record.idOf(failed) != 0);
            failed->end({JobOutcome::Failed, QStringLiteral("❌ แปลงไฟล์ movie.mkv: No space left on device"),
                         QStringLiteral("💡 ดิสก์เต็ม")});
            spine.jobs.end(failed);
            // The file and its journal, which hold the user's paths, are the user's alone.
            for (const QString &name : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")}) {
                QVERIFY2(QFileInfo::exists(name), qPrintable(name));
                QCOMPARE(QFileInfo(name).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                         QFile::ReadOwner | QFile::WriteOwner);
            }
            Job *done = spine.jobs.begin(QStringLiteral("Auto Batch 3 เรื่อง"), {}, QStringLiteral("batch"));
            done->end(
                {JobOutcome::Done,
                 QStringLiteral(
                     "⚠️ Auto Batch เสร็จ 2 จาก 3 เรื่อง, ล้มเหลว 1"),
                 {}});
            done->setOutput(QStringLiteral("/videos/release"));
            done->setNotRun(1);
            spine.jobs.end(done);
            spine.jobs.begin(QStringLiteral("ดาวน์โหลด 5 รายการ"), {}, QStringLiteral("ytd")); // never ends

            // This session's own jobs are the session's list, not its history.
            QVERIFY(first.record.history(0, 10).isEmpty());
            QVERIFY(first.record.unfinishedWork().jobs.isEmpty());
        }

        Opened next(file);
        const QList<RecordedJob> history = next.record.history(0, 10);
        QCOMPARE(history.size(), 2);
        const RecordedJob &newest = history.at(0);
        QCOMPARE(newest.tool, QStringLiteral("batch"));
        QCOMPARE(newest.description, QStringLiteral("Auto Batch 3 เรื่อง"));
        QCOMPARE(newest.outcome, JobOutcome::Done);
        QCOMPARE(newest.summary,
                 QStringLiteral(
                     "⚠️ Auto Batch เสร็จ 2 จาก 3 เรื่อง, ล้มเหลว 1"));
        QCOMPARE(newest.outputs, QStringList{QStringLiteral("/videos/release")});
        QCOMPARE(newest.notRun, 1);
        QVERIFY(newest.ended && *newest.ended >= newest.started);
        QVERIFY(newest.session != next.record.session());
        const RecordedJob &older = history.at(1);
        QCOMPARE(older.tool, QStringLiteral("converter"));
        QCOMPARE(older.outcome, JobOutcome::Failed);
        QCOMPARE(older.explanation, QStringLiteral("💡 ดิสก์เต็ม"));
        QVERIFY(older.outputs.isEmpty());

        const UnfinishedWork unfinished = next.record.unfinishedWork();
        QCOMPARE(unfinished.jobs.size(), 1);
        QCOMPARE(unfinished.jobs.first().description, QStringLiteral("ดาวน์โหลด 5 รายการ"));
        QVERIFY(!unfinished.jobs.first().ended);
        QVERIFY(!unfinished.jobs.first().outcome);
    }

    // The intent log: items and steps begun before they run, ended when they end. The
    // next session finds those begun and never ended, with what they were to write; a
    // proxy's user name and password are in no byte of the file.
    void itemsAndStepsBegunAndNotEndedAreUnfinished()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("corvalo.sqlite"));
        const DownloadItem asked{0,
                                 QStringLiteral("https://video.example/watch?v=1"),
                                 QStringLiteral("1080p"),
                                 QStringLiteral("mp4"),
                                 QStringLiteral("/videos/ดาวน์โหลด"),
                                 QStringLiteral("http://alice:s3cretPass@proxy.example:8080"),
                                 false};
        const BatchStep torrent{QStringLiteral("/videos/a.mkv"), QStringLiteral("/videos/a"), QStringLiteral("torrent"),
                                QStringLiteral("/videos/a/a.torrent")};
        {
            Opened first(file);
            const qint64 download = first.record.beginJob(QStringLiteral("ytd"), QStringLiteral("ดาวน์โหลด 2 รายการ"));
            const qint64 batch = first.record.beginJob(QStringLiteral("batch"), QStringLiteral("Auto Batch 1 เรื่อง"));
            const qint64 ended = first.record.beginJob(QStringLiteral("batch"), QStringLiteral("Auto Batch 1 เรื่อง"));
            DownloadItem secondItem = asked;
            secondItem.position = 1;
            secondItem.proxy.clear();
            first.record.endItem(first.record.beginItem(download, secondItem), JobOutcome::Done);
            first.record.beginItem(download, asked);
            const BatchStep sheet{torrent.video, torrent.folder, QStringLiteral("thumbnail"),
                                  QStringLiteral("/videos/a/a.jpg")};
            first.record.endStep(first.record.beginStep(batch, sheet), JobOutcome::Done);
            first.record.beginStep(batch, torrent);
            // A job that ended has nothing unfinished, whatever its steps say.
            first.record.beginStep(ended, torrent);
            first.record.endJob(ended, {JobOutcome::Stopped, QStringLiteral("⏹️"), {}}, {});
        }
        QVERIFY(!everyByte(file).contains("s3cretPass"));
        QVERIFY(!everyByte(file).contains("alice"));

        Opened next(file);
        const UnfinishedWork unfinished = next.record.unfinishedWork();
        QCOMPARE(unfinished.jobs.size(), 2);
        QCOMPARE(unfinished.items.size(), 1);
        DownloadItem kept = asked;
        kept.proxy = QStringLiteral("http://proxy.example:8080");
        kept.proxyHadCredentials = true;
        QCOMPARE(unfinished.items.first().item, kept);
        QCOMPARE(unfinished.items.first().job, unfinished.jobs.at(0).id);
        QCOMPARE(unfinished.steps.size(), 1);
        QCOMPARE(unfinished.steps.first().step, torrent);
        QCOMPARE(unfinished.steps.first().job, unfinished.jobs.at(1).id);
        QVERIFY(!unfinished.steps.first().ended);
    }

    // History comes in pages, newest first, without gaps or repeats; clearing the ended
    // jobs leaves the running ones (and their steps), clearing all leaves nothing.
    void historyPagesAndClearing()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("corvalo.sqlite"));
        {
            Opened first(file);
            for (int i = 0; i < 230; ++i)
                first.record.endJob(first.record.beginJob({}, QString::number(i)), {}, {});
            first.record.beginStep(first.record.beginJob({}, QStringLiteral("running")),
                                   {QStringLiteral("/v/a.mkv"), QStringLiteral("/v/a"), QStringLiteral("poster"),
                                    QStringLiteral("/v/a/a.png")});
        }
        Opened next(file);
        QStringList seen;
        for (int offset = 0; offset < 300; offset += 100) {
            for (const RecordedJob &job : next.record.history(offset, 100))
                seen.append(job.description);
        }
        QCOMPARE(seen.size(), 230);
        QCOMPARE(seen.first(), QStringLiteral("229"));
        QCOMPARE(seen.last(), QStringLiteral("0"));
        QCOMPARE(QSet<QString>(seen.cbegin(), seen.cend()).size(), 230);

        const qint64 mine = next.record.beginJob({}, QStringLiteral("mine, running"));
        next.record.clearEnded();
        QVERIFY(next.record.history(0, 10).isEmpty());
        QCOMPARE(next.record.unfinishedWork().steps.size(), 1);
        next.record.endJob(mine, {}, {}); // still there to be ended
        {
            Opened third(file);
            QCOMPARE(third.record.history(0, 10).size(), 1);
            third.record.clearAll();
            QVERIFY(third.record.history(0, 10).isEmpty());
            QVERIFY(third.record.unfinishedWork().jobs.isEmpty());
        }
    }

    // A job with a plan that a quit or a sign-out stopped stays unfinished for the next
    // start, and the sign-out's clearing keeps it (and only it); one the user stopped ends
    // as stopped and is never offered. Adopted by the next session, the work goes on under
    // its own row with its items; the outputs the downloader named are kept once each.
    void workStoppedByAQuitStaysForTheNextStart()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("corvalo.sqlite"));
        const QJsonObject plan{{QStringLiteral("videos"), QJsonArray{QStringLiteral("/v/a.mkv")}}};
        qint64 quit = 0;
        {
            Opened first(file);
            JobSpine spine;
            first.record.follow(spine.jobs);
            Job *byUser = spine.jobs.begin(QStringLiteral("Auto Batch 1 เรื่อง"), {}, QStringLiteral("batch"));
            first.record.setPlan(first.record.idOf(byUser), plan);
            byUser->end({JobOutcome::Stopped, QStringLiteral("⏹️"), {}});
            spine.jobs.end(byUser);
            Job *unplanned = spine.jobs.begin(QStringLiteral("แปลงไฟล์"), {}, QStringLiteral("converter"));
            Job *byQuit = spine.jobs.begin(QStringLiteral("ดาวน์โหลด 2 รายการ"), {}, QStringLiteral("downloader"));
            quit = first.record.idOf(byQuit);
            first.record.setPlan(quit, plan);
            const qint64 item = first.record.beginItem(
                quit, {0, QStringLiteral("https://a"), {}, {}, QStringLiteral("/v"), {}, false});
            for (const char *name : {"/v/a.mp4", "/v/a.mp4", "/v/a.f137.mp4"})
                first.record.nameItemOutput(item, QString::fromUtf8(name));
            spine.jobs.refuse(SessionJobs::Refusal::AllStopped);
            for (Job *job : {unplanned, byQuit}) {
                job->end({JobOutcome::Stopped, QStringLiteral("⏹️"), {}});
                spine.jobs.end(job);
            }
            first.record.clearAll(); // the sign-out that stopped them
        }
        Opened next(file);
        QVERIFY(next.record.history(0, 10).isEmpty());
        const UnfinishedWork unfinished = next.record.unfinishedWork();
        QCOMPARE(unfinished.jobs.size(), 1);
        QCOMPARE(unfinished.jobs.first().id, quit);
        QCOMPARE(unfinished.jobs.first().plan, plan);
        QCOMPARE(unfinished.items.value(0).outputs,
                 (QStringList{QStringLiteral("/v/a.mp4"), QStringLiteral("/v/a.f137.mp4")}));

        JobSpine spine;
        next.record.follow(spine.jobs);
        next.record.adoptNext(quit);
        Job *resumed = spine.jobs.begin(QStringLiteral("ดาวน์โหลด 2 รายการ"), {}, QStringLiteral("downloader"));
        QCOMPARE(next.record.idOf(resumed), quit);
        QVERIFY(next.record.unfinishedWork().jobs.isEmpty()); // this session's own now
        QCOMPARE(next.record.itemsOf(quit).size(), 1);
        Job *fresh = spine.jobs.begin(QStringLiteral("อีกงาน"), {}, QStringLiteral("downloader"));
        QVERIFY(next.record.idOf(fresh) != quit); // adopted once
    }

    // A database at each earlier schema version, made from that version's own
    // statements as it was released, is brought to the newest and keeps its rows; one at
    // the newest opens as it is. Each row: the version, its statements, the rows put in,
    // and a check of them after the migration.
    void migratesFromEveryEarlierVersion_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<int>("jobsKept");
        // Version 0: the empty file that a first start, or one killed while it made the
        // file, leaves.
        QTest::newRow("0, an empty file") << 0 << QStringList() << 0;
        QTest::newRow("1, jobs and the intent log") << 1 << WorkRecord::migrationTo(1) << 2;
        QTest::newRow("2, the newest") << 2 << (WorkRecord::migrationTo(1) + WorkRecord::migrationTo(2)) << 2;
    }
    void migratesFromEveryEarlierVersion()
    {
        QFETCH(int, version);
        QFETCH(QStringList, statements);
        QFETCH(int, jobsKept);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("corvalo.sqlite"));
        withDatabase(file, [&](QSqlQuery &query) {
            for (const QString &statement : statements)
                QVERIFY2(query.exec(statement), qPrintable(statement));
            for (int i = 0; i < jobsKept; ++i)
                QVERIFY(query.exec(QStringLiteral("INSERT INTO jobs (session, description, started, ended, outcome)"
                                                  " VALUES ('earlier', 'job %1', %1, %1, 'done')")
                                       .arg(i + 1)));
            QVERIFY(query.exec(QStringLiteral("PRAGMA user_version = %1").arg(version)));
        });

        {
            Opened opened(file);
            QVERIFY(opened.record.isKept());
            QVERIFY(opened.notices.shown.isEmpty());
            QCOMPARE(opened.record.history(0, 10).size(), jobsKept);
            // Every table of the newest schema takes its rows.
            const qint64 job = opened.record.beginJob(QStringLiteral("ytd"), QStringLiteral("new"));
            const qint64 item = opened.record.beginItem(
                job, {0, QStringLiteral("a"), {}, {}, QStringLiteral("/v"), {}, false});
            QVERIFY(item);
            opened.record.nameItemOutput(item, QStringLiteral("/v/a.mp4"));
            opened.record.setPlan(job, {{QStringLiteral("total"), 1}});
            QVERIFY(opened.record.beginStep(job, {QStringLiteral("v"), QStringLiteral("f"), QStringLiteral("s"),
                                                  QStringLiteral("o")}));
            QVERIFY(opened.record.isKept());
            QCOMPARE(opened.record.itemsOf(job).value(0).outputs, QStringList{QStringLiteral("/v/a.mp4")});
        }
        QCOMPARE(userVersion(file), WorkRecord::schemaVersion);
        withDatabase(file, [](QSqlQuery &query) {
            QVERIFY(query.exec(QStringLiteral("PRAGMA journal_mode")) && query.next());
            QCOMPARE(query.value(0).toString(), QStringLiteral("wal"));
        });
    }

    // A file written by a later program is left as it is: nothing kept, a notice says so.
    void aNewerSchemaIsLeftAlone()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("corvalo.sqlite"));
        withDatabase(file, [](QSqlQuery &query) {
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE later (x)")));
            QVERIFY(query.exec(QStringLiteral("PRAGMA user_version = %1").arg(WorkRecord::schemaVersion + 1)));
        });
        Opened opened(file);
        QVERIFY(!opened.record.isKept());
        QCOMPARE(opened.notices.texts(), QStringList{WorkRecord::notKeptNotice});
        QCOMPARE(userVersion(file), WorkRecord::schemaVersion + 1);
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.corrupt-*")}, QDir::Files), QStringList());
    }

    // A damaged file (and its journal) is renamed with the date and time, a fresh record
    // is made in its place, and a notice names where the old one went: a file that is no
    // database at all, and one with SQLite's header over garbage.
    void aDamagedFileIsMovedAside_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("no database") << QByteArray();
        QTest::newRow("a database's header") << QByteArray("SQLite format 3\0\x10\0\x02\x02", 20);
    }
    void aDamagedFileIsMovedAside()
    {
        QFETCH(QByteArray, header);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("corvalo.sqlite"));
        QByteArray garbage = header;
        while (garbage.size() < 16384)
            garbage += "not a database, ไม่ใช่ฐานข้อมูล ";
        writeFile(file, garbage);
        writeFile(file + QStringLiteral("-wal"), "stale journal");

        Opened opened(file);
        QVERIFY(opened.record.isKept());
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("corvalo.sqlite.corrupt-*")}, QDir::Files);
        QVERIFY(!aside.isEmpty());
        QVERIFY2(QRegularExpression(QStringLiteral("^corvalo\\.sqlite\\.corrupt-\\d{8}-\\d{6}$"))
                     .match(aside.at(0))
                     .hasMatch(),
                 qPrintable(aside.at(0)));
        if (header.isEmpty()) // untouched by SQLite, its journal goes with it
            QCOMPARE(aside.at(1), aside.at(0) + QStringLiteral("-wal"));
        QCOMPARE(readFile(dir.filePath(aside.at(0))), garbage);
        QCOMPARE(opened.notices.texts(), QStringList{WorkRecord::movedAsideNotice.arg(dir.filePath(aside.at(0)))});
        QVERIFY(opened.record.beginJob({}, QStringLiteral("first of the fresh record")) != 0);
        QCOMPARE(userVersion(file), WorkRecord::schemaVersion);
    }

    // A record opened on first use, as the program opens it, makes no folder and reads no
    // file until a job begins (or history is read); a damaged file is told then, and the
    // job is recorded in the fresh record.
    void aRecordOpenedOnFirstUseWaitsForItsFirstJob()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("data/corvalo.sqlite"));
        {
            RecordingNotices notices;
            WorkRecord record(file);
            record.openOnFirstUse(notices);
            QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("data"))));
            QVERIFY(record.history(0, 10).isEmpty());
            QVERIFY(record.isKept());
            QVERIFY(QFileInfo::exists(file));
        }
        writeFile(file, "not a database, ไม่ใช่ฐานข้อมูล");
        RecordingNotices notices;
        WorkRecord record(file);
        record.openOnFirstUse(notices);
        JobSpine spine;
        record.follow(spine.jobs);
        QVERIFY(notices.texts().isEmpty());
        QCOMPARE(readFile(file), QByteArray("not a database, ไม่ใช่ฐานข้อมูล"));

        Job *job = spine.jobs.begin(QStringLiteral("แปลงไฟล์ a.mkv"), {}, QStringLiteral("converter"));
        QVERIFY(record.idOf(job) != 0);
        QCOMPARE(notices.texts().size(), 1);
        QVERIFY2(notices.texts().at(0).startsWith(WorkRecord::movedAsideNotice.section(u'%', 0, 0)),
                 qPrintable(notices.texts().at(0)));
        job->end({JobOutcome::Done, QStringLiteral("แปลงไฟล์เสร็จแล้ว: a.mp4"), {}});
        spine.jobs.end(job);
        QCOMPARE(record.unfinishedWork().jobs.size(), 0);
    }

    // A full disk (the file size limit stands in for it) and a data folder that cannot
    // be made: the jobs still begin and end, the record keeps nothing from the first
    // write that fails, and one notice says so however many jobs follow.
    void aRecordThatCannotBeWrittenLetsTheJobsGoOn_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("a full disk") << true;
        QTest::newRow("the data folder's place taken by a file") << false;
    }
    void aRecordThatCannotBeWrittenLetsTheJobsGoOn()
    {
        QFETCH(bool, fullDisk);
        QTemporaryDir dir;
        QString file = dir.filePath(QStringLiteral("corvalo.sqlite"));
        if (!fullDisk) {
            writeFile(dir.filePath(QStringLiteral("data")), "a file, not a folder");
            file = dir.filePath(QStringLiteral("data/corvalo.sqlite"));
        }
        Opened opened(file);
        QCOMPARE(opened.record.isKept(), fullDisk);
        JobSpine spine;
        opened.record.follow(spine.jobs);
        auto runJobs = [&] {
            for (int i = 0; i < 3; ++i) {
                Job *job = spine.jobs.begin(QStringLiteral("แปลงไฟล์ %1.mkv").arg(i), {}, QStringLiteral("converter"));
                const qint64 step = opened.record.beginStep(opened.record.idOf(job), {});
                opened.record.endStep(step, JobOutcome::Done);
                job->end({JobOutcome::Done, QStringLiteral("แปลงไฟล์เสร็จแล้ว: %1.mp4").arg(i), {}});
                spine.jobs.end(job);
            }
            if (!opened.record.isKept())
                throw Failure(QStringLiteral("the record is not kept"));
        };
        if (fullDisk)
            QVERIFY(failsOnAFullDisk(runJobs));
        else
            QVERIFY_THROWS_EXCEPTION(Failure, runJobs());
        QCOMPARE(spine.jobs.ended().size(), 3);
        QVERIFY(spine.jobs.running().isEmpty());
        QCOMPARE(opened.notices.texts(), QStringList{WorkRecord::notKeptNotice});
        QVERIFY(opened.record.history(0, 10).isEmpty());
        QVERIFY(opened.record.unfinishedWork().jobs.isEmpty());
    }
};

QTEST_GUILESS_MAIN(WorkRecordTest)
#include "work_record_test.moc"
