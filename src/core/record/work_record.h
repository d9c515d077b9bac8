#pragma once

#include "core/jobs/job.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariantList>

#include <memory>
#include <optional>

class QSqlQuery;

namespace corvalo {

class Notices;
class SessionJobs;

// A job as the record keeps it: what the jobs list shows of an earlier session's job,
// and what the resumption of interrupted work reads.
struct RecordedJob
{
    qint64 id = 0;
    QString session; // the program session that ran it
    QString tool;    // the screen that started it ("converter", "ytd", "batch", ...); may be empty
    QString description;
    QDateTime started;
    std::optional<QDateTime> ended;    // none while it runs, or when the program ended first
    std::optional<JobOutcome> outcome; // with `ended`
    QString summary;                   // the end line the screen showed
    QString explanation;               // the "💡" line, when a rule knew the failure
    QStringList outputs;               // what it made, for "เปิดโฟลเดอร์"
    int notRun = 0;                    // queued items left undone when its screen was left
    QJsonObject plan;                  // what it was to do, for its resumption (see WorkRecord::setPlan)
};

// What a step of a job will write, and how it ended: one item of a download queue or
// one step of a batch video. `outcome` is empty while the step runs.
struct RecordedStep
{
    qint64 id = 0;
    qint64 job = 0;
    QDateTime began;
    std::optional<QDateTime> ended;
    std::optional<JobOutcome> outcome;
};

// One address of a download queue, as it was asked for. The proxy is kept without its
// user name and password: only whether it had them.
struct DownloadItem
{
    int position = 0; // its place in the queue, from 0
    QString address;
    QString quality;   // the quality chosen on the screen
    QString container; // the file type asked for ("mp4", "mkv", "mp3", ...)
    QString folder;    // the folder it downloads into
    QString proxy;     // scheme://host:port, or empty for none
    bool proxyHadCredentials = false;

    bool operator==(const DownloadItem &) const = default;
};

// One step of a batch video: the video, its release folder, the step's name
// ("thumbnail", "torrent", "poster", "mediainfo", ...) and the file or folder the step
// writes.
struct BatchStep
{
    QString video;
    QString folder;
    QString step;
    QString output;

    bool operator==(const BatchStep &) const = default;
};

struct RecordedItem : RecordedStep
{
    DownloadItem item;
    QStringList outputs; // the files the downloader named as it wrote them
};

struct RecordedBatchStep : RecordedStep
{
    BatchStep step;
};

// What an earlier program session began and never ended: its jobs, and of those the
// download items and batch steps begun and not ended (each had a partial output the
// program made), oldest first.
struct UnfinishedWork
{
    QList<RecordedJob> jobs;
    QList<RecordedItem> items;
    QList<RecordedBatchStep> steps;
};

// The work record: the one embedded database of the program (an SQLite file through Qt
// SQL, in the application's data folder) and the only code that opens it or writes
// SQL. It keeps every job of every program session with its end, and, as an intent log,
// every download item and every batch step before it starts (what it will write) and
// when it ends. Everything else asks the record.
//
// It never throws and never stops a job: a record that cannot be kept (a read-only
// data folder, a full disk, a schema newer than this program) says so once in a notice
// and keeps nothing from then on, while the jobs go on. An unreadable or damaged file is
// moved aside under its name with ".corrupt-" and the date and time, and a fresh one is
// made, with a notice that says so.
//
// Each event is one small statement on the window's thread: the journal is WAL with
// synchronous=NORMAL, so a write is an append to the journal without waiting for the disk
// (bench/record_bench.cpp measures it), and the journal is copied into the file on a
// worker thread. Opening reads the schema version and nothing of the history.
class WorkRecord : public QObject
{
    Q_OBJECT
public:
    // The schema this program writes, kept in PRAGMA user_version.
    static constexpr int schemaVersion = 2;

    // The notice shown when a damaged file was moved aside, followed by its new path.
    inline static const QString movedAsideNotice = QStringLiteral(
        "⚠️ ไฟล์ประวัติงานเสียหาย จึงย้ายไปไว้ที่ %1 และเริ่มประวัติใหม่");
    // The notice shown once when nothing more can be written: the jobs go on.
    inline static const QString notKeptNotice = QStringLiteral(
        "⚠️ ไม่ได้เก็บประวัติงาน (ดิสก์เต็มหรือโฟลเดอร์ข้อมูลเขียนไม่ได้) งานยังทำต่อตามปกติ");

    // The record's file in the application's data folder.
    static QString defaultFile();

    // A record that keeps nothing: every call does nothing and every query is empty
    // (the stand-in of a set of services).
    explicit WorkRecord(QObject *parent = nullptr);
    // A record in `file`, not yet opened.
    explicit WorkRecord(QString file, QObject *parent = nullptr);
    ~WorkRecord() override;

    // Opens the file once (its folder made where missing), moving a damaged one aside,
    // and brings its schema up to schemaVersion; faults are told through `notices`, now
    // and later. Opening again changes nothing.
    void open(Notices &notices);
    // Opens the file as open() does when the record is first read or written, not now: a
    // start loads no database and reads nothing from the disk for it until a job begins
    // or earlier work is looked for. Faults are told then.
    void openOnFirstUse(Notices &notices);
    // True while what happens is written down (a record opened on first use says so
    // once it has been used).
    bool isKept() const { return m_kept; }
    QString file() const { return m_file; }
    // This program session's identity, as its jobs carry it.
    QString session() const { return m_session; }

    // Records every job that `jobs` begins and ends from now on (beginJob/endJob).
    void follow(SessionJobs &jobs);

    // -- Jobs --
    // A job began: a row with its tool, description and start time. Returns its id
    // (0 when nothing is kept); the job's items and steps name it.
    qint64 beginJob(const QString &tool, const QString &description);
    // The job `id` ended: its time, outcome, summary, "💡" line, outputs and the queued
    // items it left undone.
    void endJob(qint64 id, const JobEnd &end, const QStringList &outputs, int notRun = 0);
    // The id under which `job` (one that `follow` saw begin) is recorded; 0 for another.
    qint64 idOf(const Job *job) const { return m_ids.value(job, 0); }

    // What the job `id` is to do, as the screen that runs it can go on with it (a download
    // queue's addresses and choices, an Auto Batch's videos and options), never a secret.
    // A job with a plan that a quit or a sign-out stops stays unfinished, for the next
    // start to offer; stopped by the user, it ends as any other.
    void setPlan(qint64 job, const QJsonObject &plan);
    // The next job that `follow` sees begin goes on with the earlier session's job `id`
    // instead of a row of its own: its items and steps stay with it.
    void adoptNext(qint64 id);

    // -- Download items (the downloader calls these for each address of its queue) --
    // The item is about to start: what it downloads and where. The proxy's user name and
    // password are dropped here whatever the caller passes; only whether there were
    // some is kept. Returns the item's id (0 when nothing is kept).
    qint64 beginItem(qint64 job, const DownloadItem &item);
    // The item ended: Done (downloaded), Failed or Stopped.
    void endItem(qint64 item, JobOutcome outcome);
    // The downloader named `path` as a file it writes for the item (kept once).
    void nameItemOutput(qint64 item, const QString &path);

    // -- Batch steps (Auto Batch calls these for each step of each video) --
    // The step is about to start and will write `step.output`. Returns its id (0 when
    // nothing is kept).
    qint64 beginStep(qint64 job, const BatchStep &step);
    // The step ended: Done (its output is whole), Failed or Stopped.
    void endStep(qint64 step, JobOutcome outcome);

    // -- Queries --
    // What earlier program sessions began and never ended (see UnfinishedWork).
    UnfinishedWork unfinishedWork();
    // Every item and every step the job `job` recorded, ended or not, oldest first.
    QList<RecordedItem> itemsOf(qint64 job);
    QList<RecordedBatchStep> stepsOf(qint64 job);
    // Earlier sessions' ended jobs, newest first: `limit` of them from `offset` on.
    QList<RecordedJob> history(int offset, int limit);

    // -- Clearing --
    // Forgets every ended job of every session with its items and steps; running jobs
    // (and an earlier session's unfinished ones, kept for their resumption) stay.
    void clearEnded();
    // Forgets everything but the work a sign-out stopped, which the next start offers to
    // go on with: the sign-out clears the account's history.
    void clearAll();

    // The statements that make each version from the one before: index N makes N + 1.
    static QStringList migrationTo(int version);

private:
    bool openFile();
    void makeOwnerOnly() const;
    bool migrate();
    void moveAside();
    void close();
    // Runs one statement with its values bound, prepared once and kept for the next
    // time; null (and the record no longer kept) when it fails.
    std::shared_ptr<QSqlQuery> run(const QString &sql, const QVariantList &values);
    qint64 insert(const QString &sql, const QVariantList &values);
    void stopKeeping();
    // Copies the journal into the file on a worker thread (see writesPerCheckpoint).
    void checkpoint();
    // SQLite copies its journal into the file after about 1,000 pages, waiting for the
    // disk (tens of ms); the record does so itself after this many writes, off the
    // window's thread.
    static constexpr int writesPerCheckpoint = 200;
    QList<RecordedJob> jobs(const QString &sql, const QVariantList &values);
    QList<RecordedItem> items(const QString &sql, const QVariantList &values);
    QList<RecordedBatchStep> steps(const QString &sql, const QVariantList &values);

    QString m_file;
    QString m_connection;
    QString m_session;
    Notices *m_notices = nullptr;
    bool m_opened = false;
    bool m_openOnUse = false; // openOnFirstUse(): run() opens the file
    bool m_kept = false;
    bool m_newerSchema = false; // the file was written by a later program: left as it is
    QHash<QString, std::shared_ptr<QSqlQuery>> m_statements;
    QHash<const Job *, qint64> m_ids;
    QSet<qint64> m_planned; // this session's jobs with a plan
    qint64 m_adoptNext = 0;
    int m_writesSinceCheckpoint = 0;
    QThreadPool m_checkpoints; // one thread, for checkpoint()
};

} // namespace corvalo
