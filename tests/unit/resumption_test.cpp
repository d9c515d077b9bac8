// Work an earlier session left unfinished, on a real record file and the stand-in docker:
// nothing is offered before the start's clean-up of left containers; an Auto Batch goes
// on where it stopped (finished videos and steps not run again, the step under way run
// again after its partial output went, a moved video never moved twice); a download
// queue goes on with the item under way and those never started, each with the choices
// it had and the proxy's password from the keychain; "ทิ้ง" removes only the partial
// outputs the record names; work another tool left is filed as stopped.
#include "core/commands/ytdlp.h"
#include "core/jobs/session_jobs.h"
#include "core/log/live_log.h"
#include "core/record/resumption.h"
#include "core/record/work_record.h"
#include "core/release/announce_url_state.h"
#include "core/screens/batch_screen_state.h"
#include "core/screens/ytd_arguments.h"
#include "core/screens/ytd_screen_state.h"
#include "core/session/credential_store.h"
#include "support/fake_docker.h"
#include "support/files.h"
#include "support/test_services.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <qcorotask.h>

using namespace corvalo;
using namespace corvalo::testing;

namespace {

const QString announce = QStringLiteral("https://t.example/announce.php?passkey=0123456789abcdef0123456789abcdef/");

class MemoryCredentials : public CredentialStore
{
public:
    QCoro::Task<> write(QString entry, QString secret) override
    {
        entries.insert(entry, secret);
        co_return;
    }
    QCoro::Task<std::optional<QString>> read(QString entry) override
    {
        if (!entries.contains(entry))
            co_return std::nullopt;
        co_return entries.value(entry);
    }
    QCoro::Task<> remove(QString entry) override
    {
        entries.remove(entry);
        co_return;
    }
    QHash<QString, QString> entries;
};

// The services of a start that finds the record of an earlier session in `file`.
struct NextStart
{
    explicit NextStart(const QString &file)
        : record(file)
        , resumption(record, t.runner, credentials)
    {
        record.open(t.notices);
        record.follow(t.jobs);
        t.services.record = &record;
        t.services.resumption = &resumption;
        t.services.credentials = &credentials;
    }
    // The start's clean-up of left containers is over: the offer may come.
    void leftContainersStopped() { Q_EMIT t.runner.leftContainersStopped({}); }

    FakeDocker docker;
    TestServices t{[this] { return docker.searchPath() + QStringLiteral(":/usr/bin:/bin"); }};
    MemoryCredentials credentials;
    WorkRecord record;
    Resumption resumption;
};

// A step of an earlier session: begun, and ended with `outcome` unless none is given.
void step(WorkRecord &record, qint64 job, const QString &video, const QString &name, const QString &output,
          std::optional<JobOutcome> outcome)
{
    const batch::Item item = batch::item(video);
    const qint64 id = record.beginStep(job, {video, item.titleFolder, name, output});
    if (outcome)
        record.endStep(id, *outcome);
}

} // namespace

class ResumptionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void anAutoBatchGoesOnWhereItStopped()
    {
        QTemporaryDir data;
        const QString file = data.filePath(QStringLiteral("corvalo.sqlite"));
        QTemporaryDir videos;
        const auto at = [&](const QString &relative) { return videos.filePath(relative); };
        // Done in full; moved and half made (its torrent under way); never begun.
        const QString a = at(QStringLiteral("A.mkv")), b = at(QStringLiteral("หนัง B.mkv")),
                      c = at(QStringLiteral("C.mp4"));
        for (const QString &name : {QStringLiteral("A/A.mkv"), QStringLiteral("A/A_thumb.jpg"),
                                    QStringLiteral("A/A.torrent"), QStringLiteral("A/A_poster.jpg"),
                                    QStringLiteral("หนัง B/หนัง B.mkv"), QStringLiteral("หนัง B/หนัง B_thumb.jpg"),
                                    QStringLiteral("หนัง B/หนัง B.torrent"), QStringLiteral("C.mp4")}) {
            QDir().mkpath(QFileInfo(at(name)).absolutePath());
            writeFile(at(name), name.toUtf8());
        }
        qint64 earlier = 0;
        {
            RecordingNotices notices;
            WorkRecord first(file);
            first.open(notices);
            earlier = first.beginJob(Resumption::batchTool, QStringLiteral("Auto Batch 3 เรื่อง"));
            first.setPlan(earlier, {{QStringLiteral("videos"), QJsonArray{a, b, c}},
                                    {QStringLiteral("withMediaInfo"), false},
                                    {QStringLiteral("autoPieceSize"), false},
                                    {QStringLiteral("source"), QStringLiteral("SRC")}});
            for (const QString &name : batch::stepNames(false))
                step(first, earlier, a, name, at(QStringLiteral("A/x")), JobOutcome::Done);
            step(first, earlier, b, QStringLiteral("move"), at(QStringLiteral("หนัง B/หนัง B.mkv")), JobOutcome::Done);
            step(first, earlier, b, QStringLiteral("thumbnail"), at(QStringLiteral("หนัง B/หนัง B_thumb.jpg")),
                 JobOutcome::Done);
            step(first, earlier, b, QStringLiteral("torrent"), at(QStringLiteral("หนัง B/หนัง B.torrent")), std::nullopt);
            // Another tool's job that never ended cannot go on: it is filed as stopped.
            first.beginJob(QStringLiteral("converter"), QStringLiteral("แปลงไฟล์ x.mkv"));
        }

        NextStart next(file);
        QCoro::waitFor(next.t.preferences->setText(PreferencesStore::savedAnnounceUrlKey, announce));
        next.resumption.look();
        QVERIFY(!next.resumption.offered()); // not before the left containers are stopped
        next.leftContainersStopped();
        QVERIFY(next.resumption.offered());
        QCOMPARE(next.resumption.offered()->id, earlier);
        QCOMPARE(next.resumption.resume(), Resumption::batchTool);
        QVERIFY(!next.resumption.offered()); // the converter's job is no offer

        BatchScreenState state(next.t.services);
        QVERIFY(waitUntil([&] { return state._isProcessing; }));
        QVERIFY(waitUntil([&] { return !state._isProcessing; }, 30000));

        // B's torrent and poster, then C's three tools: nothing of A, no second move of B,
        // and B's partial torrent went before its run.
        QCOMPARE(next.docker.callCount(), 5);
        QCOMPARE(next.docker.arguments(1).filter(QStringLiteral("my-mktorrent")).size(), 1);
        QVERIFY(next.docker.arguments(1).contains(QStringLiteral("หนัง B.torrent")));
        QVERIFY(next.docker.arguments(1).contains(QStringLiteral("SRC")));
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("หนัง B/หนัง B.torrent"))));
        QCOMPARE(readFile(at(QStringLiteral("หนัง B/หนัง B_thumb.jpg"))), QByteArray("หนัง B/หนัง B_thumb.jpg"));
        QCOMPARE(readFile(at(QStringLiteral("หนัง B/หนัง B.mkv"))), QByteArray("หนัง B/หนัง B.mkv"));
        QCOMPARE(readFile(at(QStringLiteral("C/C.mp4"))), QByteArray("C.mp4"));
        QCOMPARE(readFile(at(QStringLiteral("A/A.torrent"))), QByteArray("A/A.torrent"));
        const QStringList log = state._logs->lines();
        QVERIFY(log.contains(BatchScreenState::resumedLine));
        QVERIFY(log.contains(
            QStringLiteral("⏭️ ทำเสร็จแล้วในครั้งก่อน: A")));
        QCOMPARE(log.last(), QStringLiteral("🎉 ประมวลผล Auto Batch เสร็จสมบูรณ์ทุกเรื่องแล้ว!"));

        // The work went on under its own record, now ended; the converter's is filed.
        WorkRecord later(file);
        RecordingNotices notices;
        later.open(notices);
        QVERIFY(later.unfinishedWork().jobs.isEmpty());
        const QList<RecordedJob> history = later.history(0, 10);
        QCOMPARE(history.size(), 2);
        const auto resumed = std::find_if(history.begin(), history.end(),
                                          [&](const RecordedJob &job) { return job.id == earlier; });
        QVERIFY(resumed != history.end());
        QCOMPARE(resumed->outcome, JobOutcome::Done);
        const auto filed = std::find_if(history.begin(), history.end(),
                                        [&](const RecordedJob &job) { return job.id != earlier; });
        QCOMPARE(filed->summary, Resumption::interruptedSummary);
    }

    void aDownloadQueueGoesOnWithTheChoicesItHad()
    {
        QTemporaryDir data;
        const QString file = data.filePath(QStringLiteral("corvalo.sqlite"));
        const QString proxy = QStringLiteral("http://alice:s3cret@proxy.example:8080");
        const QString folder = QStringLiteral("/videos/ดาวน์โหลด");
        qint64 earlier = 0;
        {
            RecordingNotices notices;
            WorkRecord first(file);
            first.open(notices);
            earlier = first.beginJob(Resumption::downloaderTool, QStringLiteral("ดาวน์โหลด 3 รายการ"));
            QJsonArray items;
            for (int i = 0; i < 3; ++i)
                items.append(QJsonObject{{QStringLiteral("position"), i},
                                         {QStringLiteral("address"), QStringLiteral("https://v.example/%1").arg(i)},
                                         {QStringLiteral("quality"), QStringLiteral("720p")},
                                         {QStringLiteral("container"), QStringLiteral("MP4")},
                                         {QStringLiteral("folder"), folder}});
            first.setPlan(earlier, {{QStringLiteral("total"), 3},
                                    {QStringLiteral("items"), items},
                                    {QStringLiteral("proxy"), commands::withoutCredentials(proxy)},
                                    {QStringLiteral("proxyHadCredentials"), true}});
            const DownloadItem item0{0,
                                     QStringLiteral("https://v.example/0"),
                                     QStringLiteral("720p"),
                                     QStringLiteral("MP4"),
                                     folder,
                                     proxy,
                                     true};
            first.endItem(first.beginItem(earlier, item0), JobOutcome::Done);
            DownloadItem item1 = item0;
            item1.position = 1;
            item1.address = QStringLiteral("https://v.example/1");
            first.beginItem(earlier, item1); // under way
        }
        NextStart next(file);
        next.credentials.entries.insert(Resumption::proxyEntry(earlier), proxy);
        next.resumption.look();
        next.leftContainersStopped();
        QCOMPARE(next.resumption.resume(), Resumption::downloaderTool);
        YtdScreenState state(next.t.services);
        state._outputDirectory = QStringLiteral("/elsewhere");
        QVERIFY(waitUntil([&] { return state._isDownloading; }));
        QVERIFY(waitUntil([&] { return !state._isDownloading; }, 30000));

        QCOMPARE(next.docker.callCount(), 2);
        for (int call : {1, 2}) {
            const QStringList arguments = next.docker.arguments(call);
            QVERIFY2(arguments.contains(QStringLiteral("https://v.example/%1").arg(call)),
                     qPrintable(arguments.join(u' ')));
            QVERIFY(arguments.join(u' ').contains(folder + QStringLiteral(":/downloads")));
            // The proxy's password came from the keychain: the private configuration holds it.
            QVERIFY(arguments.contains(QStringLiteral("--config-locations")));
            QVERIFY(!arguments.join(u' ').contains(QStringLiteral("s3cret")));
        }
        // The quality and container of the plan, not the screen's.
        const auto formatOf = [](const QStringList &arguments) {
            return arguments.value(arguments.indexOf(QStringLiteral("-f")) + 1);
        };
        QCOMPARE(formatOf(next.docker.arguments(2)),
                 formatOf(ytd::ytdArguments(folder, {}, QStringLiteral("720p"), QStringLiteral("MP4"),
                                            QStringLiteral("u"))));
        QVERIFY(formatOf(next.docker.arguments(2))
                != formatOf(
                    ytd::ytdArguments(folder, {}, state._selectedQuality, state._selectedFormat, QStringLiteral("u"))));
        const QStringList log = state._logs->lines();
        QCOMPARE(log.first(), YtdScreenState::resumedLine.arg(2).arg(3));
        QVERIFY(log.contains(QStringLiteral("⏳ [2/3] กำลังดึงข้อมูล: https://v.example/1")));
        QCOMPARE(log.last(), QStringLiteral("🎉 ดาวน์โหลดครบทั้ง 3 รายการเรียบร้อยแล้ว!"));
        // The queue is over: the proxy's password is no longer kept.
        QVERIFY(waitUntil([&] { return next.credentials.entries.isEmpty(); }));
    }

    // "ทิ้ง": the step under way loses its partial output, the download under way its
    // partial files; the moved video, the finished sheet and every file the record does not
    // name stay; both are filed as stopped, and nothing more is offered.
    void discardRemovesOnlyWhatWasBeingWritten()
    {
        QTemporaryDir data;
        const QString file = data.filePath(QStringLiteral("corvalo.sqlite"));
        QTemporaryDir videos;
        const auto at = [&](const QString &relative) { return videos.filePath(relative); };
        const QStringList kept{QStringLiteral("B/B.mkv"), QStringLiteral("B/B_thumb.jpg"), QStringLiteral("mine.txt"),
                               QStringLiteral("x.mp4.part.notes"), QStringLiteral("other.mp4.part")};
        const QStringList partial{QStringLiteral("B/B.torrent"), QStringLiteral("x.mp4.part"),
                                  QStringLiteral("x.mp4.ytdl"), QStringLiteral("x.mp4.part-Frag3")};
        for (const QString &name : kept + partial) {
            QDir().mkpath(QFileInfo(at(name)).absolutePath());
            writeFile(at(name), "x");
        }
        {
            RecordingNotices notices;
            WorkRecord first(file);
            first.open(notices);
            const qint64 batchJob = first.beginJob(Resumption::batchTool, QStringLiteral("Auto Batch 1 เรื่อง"));
            first.setPlan(batchJob, {{QStringLiteral("videos"), QJsonArray{at(QStringLiteral("B.mkv"))}}});
            step(first, batchJob, at(QStringLiteral("B.mkv")), QStringLiteral("move"), at(QStringLiteral("B/B.mkv")),
                 JobOutcome::Done);
            step(first, batchJob, at(QStringLiteral("B.mkv")), QStringLiteral("thumbnail"),
                 at(QStringLiteral("B/B_thumb.jpg")), JobOutcome::Done);
            step(first, batchJob, at(QStringLiteral("B.mkv")), QStringLiteral("torrent"),
                 at(QStringLiteral("B/B.torrent")), std::nullopt);
            const qint64 queue = first.beginJob(Resumption::downloaderTool, QStringLiteral("ดาวน์โหลด x"));
            first.setPlan(queue, {{QStringLiteral("total"), 1}});
            const qint64 item = first.beginItem(queue,
                                                {0, QStringLiteral("https://x"), {}, {}, videos.path(), {}, false});
            first.nameItemOutput(item, at(QStringLiteral("x.mp4")));
        }
        NextStart next(file);
        next.resumption.look();
        next.leftContainersStopped();
        QCOMPARE(next.resumption.offered()->tool, Resumption::batchTool);
        next.resumption.discard();
        QCOMPARE(next.resumption.offered()->tool, Resumption::downloaderTool);
        next.resumption.discard();
        QVERIFY(!next.resumption.offered());
        for (const QString &name : kept)
            QVERIFY2(QFileInfo::exists(at(name)), qPrintable(name));
        for (const QString &name : partial)
            QVERIFY2(!QFileInfo::exists(at(name)), qPrintable(name));
        WorkRecord later(file);
        RecordingNotices notices;
        later.open(notices);
        const QList<RecordedJob> history = later.history(0, 10);
        QCOMPARE(history.size(), 2);
        for (const RecordedJob &job : history) {
            QCOMPARE(job.outcome, JobOutcome::Stopped);
            QCOMPARE(job.summary, Resumption::discardedSummary);
        }
        QCOMPARE(next.docker.callCount(), 0);
    }
};

QTEST_MAIN(ResumptionTest)
#include "resumption_test.moc"
