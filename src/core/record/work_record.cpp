/*
 * Keeps a history of jobs, download items and batch steps in one SQLite file, and reads it back
 * for later sessions. Reads and writes pass through run(), which opens the file on first use,
 * caches the prepared statement and, on a failure, turns the record off for good; from then on
 * queries come back empty and new rows get id 0. follow() ties job signals to rows, and begin and
 * end calls bracket the items and steps below them. A row whose end time is still NULL and whose
 * session id differs from this one's is unfinished earlier work. Writes gather in the journal
 * until a worker thread copies them into the file.
 */
#include "core/record/work_record.h"

#include "core/commands/ytdlp.h"
#include "core/jobs/session_jobs.h"
#include "core/platform/notices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QRunnable>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

#include <utility>

namespace corvalo {

namespace {

// Outcomes as the file holds them: words, so that the file reads without this program.
QString outcomeWord(JobOutcome outcome)
{
    // The switch has no default, so a compiler can warn when an outcome is added without its word
    // here and in outcomeOf().
    switch (outcome) {
    case JobOutcome::Done: return QStringLiteral("done");
    case JobOutcome::Failed: return QStringLiteral("failed");
    case JobOutcome::Stopped: return QStringLiteral("stopped");
    }
    return QStringLiteral("failed");
}

// NULL means the row has not ended and gives no outcome. A word that is neither "done" nor
// "stopped" reads as Failed, so an unknown one never passes for finished work.
std::optional<JobOutcome> outcomeOf(const QVariant &word)
{
    if (word.isNull())
        return std::nullopt;
    const QString text = word.toString();
    if (text == QLatin1String("done"))
        return JobOutcome::Done;
    if (text == QLatin1String("stopped"))
        return JobOutcome::Stopped;
    return JobOutcome::Failed;
}

// Times are milliseconds since the epoch, UTC.
qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The stored number is an instant in UTC; the QDateTime made from it shows the same instant in
// local time. NULL stays "none" rather than becoming 1970.
std::optional<QDateTime> timeOf(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(value.toLongLong());
}

// The list is stored as a JSON array, the same form that nameItemOutput() appends to inside SQL.
// An empty list gives "[]", which is also the column's default.
QString outputsText(const QStringList &outputs)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(outputs)).toJson(QJsonDocument::Compact));
}

// Text that does not parse as a JSON array gives an empty list, not an error.
QStringList outputsOf(const QString &text)
{
    QStringList outputs;
    for (const QJsonValue &value : QJsonDocument::fromJson(text.toUtf8()).array())
        outputs.append(value.toString());
    return outputs;
}

// The schema, one list of statements per version: index N makes version N + 1 from
// version N. A later version appends a list here and never changes an earlier one.
const QList<QStringList> &migrations()
{
    static const QList<QStringList> all = {
        // 1: jobs, and the intent log of download items and batch steps.
        {
            QStringLiteral("CREATE TABLE jobs ("
                           " id INTEGER PRIMARY KEY,"
                           " session TEXT NOT NULL,"
                           " tool TEXT NOT NULL DEFAULT '',"
                           " description TEXT NOT NULL,"
                           " started INTEGER NOT NULL,"
                           " ended INTEGER,"
                           " outcome TEXT,"
                           " summary TEXT NOT NULL DEFAULT '',"
                           " explanation TEXT NOT NULL DEFAULT '',"
                           " outputs TEXT NOT NULL DEFAULT '[]',"
                           " not_run INTEGER NOT NULL DEFAULT 0)"),
            QStringLiteral("CREATE INDEX jobs_by_end ON jobs (ended, id)"),
            QStringLiteral("CREATE TABLE download_items ("
                           " id INTEGER PRIMARY KEY,"
                           " job INTEGER NOT NULL REFERENCES jobs (id) ON DELETE CASCADE,"
                           " position INTEGER NOT NULL,"
                           " address TEXT NOT NULL,"
                           " quality TEXT NOT NULL DEFAULT '',"
                           " container TEXT NOT NULL DEFAULT '',"
                           " folder TEXT NOT NULL,"
                           " proxy TEXT NOT NULL DEFAULT '',"
                           " proxy_had_credentials INTEGER NOT NULL DEFAULT 0,"
                           " began INTEGER NOT NULL,"
                           " ended INTEGER,"
                           " outcome TEXT)"),
            QStringLiteral("CREATE INDEX download_items_by_job ON download_items (job)"),
            QStringLiteral("CREATE TABLE batch_steps ("
                           " id INTEGER PRIMARY KEY,"
                           " job INTEGER NOT NULL REFERENCES jobs (id) ON DELETE CASCADE,"
                           " video TEXT NOT NULL,"
                           " folder TEXT NOT NULL,"
                           " step TEXT NOT NULL,"
                           " output TEXT NOT NULL,"
                           " began INTEGER NOT NULL,"
                           " ended INTEGER,"
                           " outcome TEXT)"),
            QStringLiteral("CREATE INDEX batch_steps_by_job ON batch_steps (job)"),
        },
        // 2: what a job was to do, for its resumption (its plan, as JSON), and the files
        // each download item names as it writes them.
        {
            QStringLiteral("ALTER TABLE jobs ADD COLUMN plan TEXT NOT NULL DEFAULT ''"),
            QStringLiteral("ALTER TABLE download_items ADD COLUMN outputs TEXT NOT NULL DEFAULT '[]'"),
        },
    };
    // Raising schemaVersion alone stops the build here, because migrationTo() would return an
    // empty list for the new number and migrate() would stamp the file with a version whose tables
    // were never made.
    static_assert(WorkRecord::schemaVersion == 2, "a new version adds its migration above");
    return all;
}

// An empty file (what a start killed while it made the file leaves) counts as a
// database of version 0; any other begins with SQLite's header.
bool hasDatabaseHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // unreadable: SQLite's own open tells
    // The header is 15 characters and a closing zero byte, hence the length 16. A 10-byte text
    // file yields only 10 bytes, does not match, and is moved aside without SQLite touching it.
    return file.size() == 0 || file.read(16) == QByteArray("SQLite format 3", 16);
}

// jobs() reads these columns by position, 0 to 11. A new column goes at the end, with its reading
// added there; one put in the middle would shift every field after it.
const QString jobColumns = QStringLiteral(
    "id, session, tool, description, started, ended, outcome, summary, explanation, outputs, not_run, plan");

} // namespace

QString WorkRecord::defaultFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("corvalo.sqlite"));
}

// Versions count from 1 and the list from 0: version 2 is at index 1. A version outside the list
// gives no statements.
QStringList WorkRecord::migrationTo(int version)
{
    const QList<QStringList> &all = migrations();
    return version >= 1 && version <= all.size() ? all.at(version - 1) : QStringList();
}

// With no file name, open() and openOnFirstUse() return at once, m_kept stays false, and run()
// answers null to every call.
WorkRecord::WorkRecord(QObject *parent)
    : QObject(parent)
    , m_session(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_checkpoints.setMaxThreadCount(1);
}

// The connection name is built from the object's address, so two records alive at the same time do
// not share a Qt connection. The session id is new for each object, which is how later queries
// tell this session's rows from earlier ones.
WorkRecord::WorkRecord(QString file, QObject *parent)
    : QObject(parent)
    , m_file(std::move(file))
    , m_connection(QStringLiteral("corvalo-record-%1").arg(quintptr(this), 0, 16))
    , m_session(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // One thread, because each checkpoint uses the same connection name and two at once would take
    // it from each other.
    m_checkpoints.setMaxThreadCount(1);
}

WorkRecord::~WorkRecord()
{
    // A running checkpoint finishes and drops its own connection before the record closes the main
    // one.
    m_checkpoints.waitForDone();
    close();
}

void WorkRecord::close()
{
    // Prepared statements go first, since Qt wants no query alive on a connection that is being
    // removed.
    m_statements.clear();
    if (m_connection.isEmpty() || !QSqlDatabase::contains(m_connection))
        return;
    {
        // The handle lives in its own block so that it is gone before removeDatabase(), which
        // otherwise finds the connection still in use.
        QSqlDatabase database = QSqlDatabase::database(m_connection, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

// Only remembers the wish to open; run() does the work. `notices` is kept as a pointer, so it must
// outlive the record.
void WorkRecord::openOnFirstUse(Notices &notices)
{
    if (m_opened || m_file.isEmpty())
        return;
    m_notices = &notices;
    m_openOnUse = true;
}

void WorkRecord::open(Notices &notices)
{
    m_openOnUse = false;
    if (m_opened || m_file.isEmpty())
        return;
    // Set before the outcome is known: there is one attempt per object, and a record that could
    // not be opened, or that stopped later, is not opened again.
    m_opened = true;
    m_notices = &notices;
    if (!QDir().mkpath(QFileInfo(m_file).absolutePath())) {
        notices.show(notKeptNotice);
        return;
    }
    const bool existed = QFileInfo::exists(m_file);
    // A file that is no database at all is moved aside before SQLite opens it: closing
    // it would remove its journal, which then could not go with it.
    bool damaged = existed && !hasDatabaseHeader(m_file);
    if (!damaged) {
        makeOwnerOnly();
        // migrate() runs only on a connection whose settings all took effect. For a file that did
        // not exist, makeOwnerOnly() has just made an empty one, which passes as version 0 and
        // receives every migration.
        m_kept = openFile() && migrate();
        if (m_kept)
            return;
        close();
        // One that cannot be made, or that a later program wrote, is left as it is.
        damaged = existed && QFileInfo::exists(m_file) && !m_newerSchema;
    }
    if (damaged) {
        const QString aside = m_file + QStringLiteral(".corrupt-")
                              + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        if (QFile::rename(m_file, aside)) {
            // The journal files must move with their database under matching names. Left behind,
            // they would sit beside the fresh file as if they belonged to it, and the data in them
            // would be missing from the file set aside.
            for (const char *suffix : {"-wal", "-shm"}) {
                const QString companion = m_file + QLatin1String(suffix);
                if (QFileInfo::exists(companion))
                    QFile::rename(companion, aside + QLatin1String(suffix));
            }
            makeOwnerOnly();
            m_kept = openFile() && migrate();
            if (m_kept) {
                notices.show(movedAsideNotice.arg(aside));
                return;
            }
            close();
        }
    }
    notices.show(notKeptNotice);
}

void WorkRecord::makeOwnerOnly() const
{
    // The addresses and paths of the user's work are the user's alone. SQLite gives the
    // journal files it makes the permissions of the database file, so the file is owner-only
    // before SQLite first opens it: a new one is made empty (SQLite takes an empty file for
    // a new database), and an older one, with the journal files it left, is made so.
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(m_file);
    // NewOnly makes the creation fail if the file has appeared since the check, so an existing
    // file is never emptied.
    if (!file.exists() && file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
        file.close();
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const QString name = m_file + QLatin1String(suffix);
        if (QFileInfo::exists(name))
            QFile::setPermissions(name, ownerOnly);
    }
}

bool WorkRecord::openFile()
{
    // After close() the name is no longer registered, so a second try, as after a damaged file was
    // moved aside, adds the connection afresh.
    QSqlDatabase database = QSqlDatabase::contains(m_connection)
                                ? QSqlDatabase::database(m_connection, false)
                                : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    database.setDatabaseName(m_file);
    if (!database.open())
        return false;
    // Reading the version reads the file's header: a file that is no database fails here.
    QSqlQuery query(database);
    // When SQLite cannot switch to WAL it answers with the mode that stays in force instead of
    // failing, so the answer itself is compared. Synchronous mode, the checkpoint limit and
    // foreign keys belong to the connection and must be set at each opening; without the last,
    // deleting a job would leave its items and steps behind.
    return query.exec(QStringLiteral("PRAGMA user_version")) && query.next()
           && query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && query.next()
           && query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0
           && query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"))
           // The journal is copied into the file off the window's thread (checkpoint()).
           && query.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"))
           && query.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
}

bool WorkRecord::migrate()
{
    QSqlDatabase database = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return false;
    int version = query.value(0).toInt();
    if (version > schemaVersion) {
        m_newerSchema = true;
        return false;
    }
    // A file at version 1 goes through once: migrationTo(2) runs, then user_version becomes 2. A
    // new file starts at 0 and goes through twice.
    for (; version < schemaVersion; ++version) {
        // Each version in one transaction with its number: a failure leaves the one before.
        if (!database.transaction())
            return false;
        bool done = true;
        for (const QString &statement : migrationTo(version + 1))
            done = done && query.exec(statement);
        done = done && query.exec(QStringLiteral("PRAGMA user_version = %1").arg(version + 1));
        if (!done || !database.commit()) {
            database.rollback();
            return false;
        }
    }
    return true;
}

void WorkRecord::stopKeeping()
{
    if (!m_kept)
        return;
    // Cleared first, so that a second call returns above and the notice is shown once.
    m_kept = false;
    close();
    if (m_notices)
        m_notices->show(notKeptNotice);
}

// The SQL text is the cache key, so it must stay constant, with whatever varies passed in `values`
// in the order of the question marks. Callers call finish() when they are done: an unfinished
// SELECT would hold its view of the journal open and keep a checkpoint from copying past it.
std::shared_ptr<QSqlQuery> WorkRecord::run(const QString &sql, const QVariantList &values)
{
    // Every read and write of the file comes here.
    if (m_openOnUse)
        open(*m_notices);
    if (!m_kept)
        return nullptr;
    // A reference into m_statements. stopKeeping() empties that hash through close(), so `query`
    // must not be touched after it, and the failure paths return a plain null.
    std::shared_ptr<QSqlQuery> &query = m_statements[sql];
    if (!query) {
        query = std::make_shared<QSqlQuery>(QSqlDatabase::database(m_connection, false));
        if (!query->prepare(sql)) {
            m_statements.remove(sql);
            stopKeeping();
            return nullptr;
        }
    }
    for (qsizetype i = 0; i < values.size(); ++i) {
        // A null QString would be bound as NULL: texts are never NULL in the file.
        const QVariant &value = values.at(i);
        // Without this, a job ending with an unset explanation would break the column's NOT NULL,
        // and that single failed statement would end the record for the session.
        const bool nullText = value.typeId() == QMetaType::QString && value.toString().isNull();
        query->bindValue(int(i), nullText ? QVariant(QStringLiteral("")) : value);
    }
    if (!query->exec()) {
        stopKeeping();
        return nullptr;
    }
    // Every statement that succeeds counts, reads as well as writes. If a checkpoint is still
    // running at the 200th, the count is not reset and the next statement asks again.
    if (++m_writesSinceCheckpoint >= writesPerCheckpoint)
        checkpoint();
    return query;
}

// Returns 0 on failure. SQLite numbers these rows from 1, so 0 can stand for "not recorded" in all
// the calls that take an id.
qint64 WorkRecord::insert(const QString &sql, const QVariantList &values)
{
    const std::shared_ptr<QSqlQuery> query = run(sql, values);
    if (!query)
        return 0;
    const qint64 id = query->lastInsertId().toLongLong();
    query->finish();
    return id;
}

void WorkRecord::checkpoint()
{
    // One at a time, on a connection of the worker's own; a passive checkpoint never
    // waits for the window's writes, and what it does not copy the next one does.
    if (m_checkpoints.activeThreadCount() > 0)
        return;
    m_writesSinceCheckpoint = 0;
    const QString file = m_file;
    const QString connection = m_connection + QStringLiteral("-checkpoint");
    // A Qt database connection may be used only in the thread that made it, so the worker adds,
    // uses and removes its own. The lambda copies the two strings and touches no member of the
    // record. Its result is ignored: pages that were not copied stay in the journal for a later
    // run.
    m_checkpoints.start([file, connection] {
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            database.setDatabaseName(file);
            if (database.open()) {
                QSqlQuery query(database);
                query.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
            }
            database.close();
        }
        QSqlDatabase::removeDatabase(connection);
    });
}

void WorkRecord::follow(SessionJobs &jobs)
{
    connect(&jobs, &SessionJobs::jobBegan, this, [this](Job *job) {
        qint64 id = 0;
        // The pending id is used up by whichever job begins next, whatever its tool, so
        // adoptNext() must come directly before that job starts.
        if (m_adoptNext != 0) {
            // Work of an earlier session goes on as this job, under the same row.
            id = std::exchange(m_adoptNext, 0);
            // Taking over the session id removes the row from unfinishedWork() while it runs here.
            // If this session is killed too, the next one has another id and finds the row again,
            // still without an end.
            if (const auto query = run(QStringLiteral("UPDATE jobs SET session = ?, description = ?, started = ?,"
                                                      " ended = NULL, outcome = NULL WHERE id = ?"),
                                       {m_session, job->description(), now(), id}))
                query->finish();
            else
                id = 0;
        } else {
            id = beginJob(job->tool(), job->description());
        }
        if (id == 0)
            return;
        m_ids.insert(job, id);
        // The pointer serves only as a key. Dropping it with the job keeps a later job allocated
        // at the same address from inheriting this id.
        connect(job, &QObject::destroyed, this, [this, job] { m_ids.remove(job); });
    });
    connect(&jobs, &SessionJobs::jobEnded, this, [this, &jobs](Job *job) {
        const qint64 id = m_ids.take(job);
        // m_planned holds only the ids given to setPlan() in this session, so an adopted job
        // counts as planned only after its plan is set again.
        const bool planned = m_planned.remove(id);
        if (id == 0)
            return;
        // A job that reports no ending is filed as Done, with its description as the summary.
        const JobEnd end = job->ending().value_or(JobEnd{JobOutcome::Done, job->description(), {}});
        // Work stopped by a quit or a sign-out (not by the user's "หยุด") stays unfinished,
        // so that the next start offers it, where it has a plan to go on with.
        if (planned && end.outcome == JobOutcome::Stopped && jobs.refuses(SessionJobs::Refusal::AllStopped))
            return;
        QStringList outputs;
        if (const std::optional<QString> output = job->output())
            outputs.append(*output);
        endJob(id, end, outputs, job->notRun());
    });
}

qint64 WorkRecord::beginJob(const QString &tool, const QString &description)
{
    return insert(QStringLiteral("INSERT INTO jobs (session, tool, description, started) VALUES (?, ?, ?, ?)"),
                  {m_session, tool, description, now()});
}

// Works on a row of any session and leaves its session id as it was, so an earlier session's job
// closed now joins history() at once.
void WorkRecord::endJob(qint64 id, const JobEnd &end, const QStringList &outputs, int notRun)
{
    if (id == 0)
        return;
    if (const auto query = run(QStringLiteral("UPDATE jobs SET ended = ?, outcome = ?, summary = ?, explanation = ?,"
                                              " outputs = ?, not_run = ? WHERE id = ?"),
                               {now(), outcomeWord(end.outcome), end.summary, end.explanation, outputsText(outputs),
                                notRun, id}))
        query->finish();
}

void WorkRecord::setPlan(qint64 job, const QJsonObject &plan)
{
    if (job == 0)
        return;
    // An empty plan is stored as "{}", not as empty text, so clearAll() still treats that job as
    // planned.
    if (const auto query = run(QStringLiteral("UPDATE jobs SET plan = ? WHERE id = ?"),
                               {QString::fromUtf8(QJsonDocument(plan).toJson(QJsonDocument::Compact)), job})) {
        query->finish();
        // Marked only once the plan is in the file, so a stopped job is not left unfinished with
        // nothing to go on with.
        m_planned.insert(job);
    }
}

void WorkRecord::adoptNext(qint64 job)
{
    m_adoptNext = job;
}

qint64 WorkRecord::beginItem(qint64 job, const DownloadItem &item)
{
    // Id 0 means the job is not recorded. No jobs row has that id, so the insert would break the
    // foreign key, and the failure would end the whole record.
    if (job == 0)
        return 0;
    return insert(QStringLiteral("INSERT INTO download_items (job, position, address, quality, container, folder,"
                                 " proxy, proxy_had_credentials, began) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {job, item.position, item.address, item.quality, item.container, item.folder,
                   commands::withoutCredentials(item.proxy),
                   item.proxyHadCredentials || commands::holdsCredentials(item.proxy), now()});
}

void WorkRecord::endItem(qint64 item, JobOutcome outcome)
{
    if (item == 0)
        return;
    if (const auto query = run(QStringLiteral("UPDATE download_items SET ended = ?, outcome = ? WHERE id = ?"),
                               {now(), outcomeWord(outcome), item}))
        query->finish();
}

void WorkRecord::nameItemOutput(qint64 item, const QString &path)
{
    if (item == 0 || path.isEmpty())
        return;
    // '$[#]' is the position after the last element, so the path is appended. With ["a.mp4"]
    // stored, "b.mp4" gives ["a.mp4","b.mp4"], while "a.mp4" again matches no row and changes
    // nothing. The path is bound twice, once to append and once to compare.
    if (const auto query = run(QStringLiteral("UPDATE download_items SET outputs = json_insert(outputs, '$[#]', ?)"
                                              " WHERE id = ? AND NOT EXISTS"
                                              " (SELECT 1 FROM json_each(download_items.outputs) WHERE value = ?)"),
                               {path, item, path}))
        query->finish();
}

qint64 WorkRecord::beginStep(qint64 job, const BatchStep &step)
{
    if (job == 0)
        return 0;
    return insert(QStringLiteral("INSERT INTO batch_steps (job, video, folder, step, output, began)"
                                 " VALUES (?, ?, ?, ?, ?, ?)"),
                  {job, step.video, step.folder, step.step, step.output, now()});
}

void WorkRecord::endStep(qint64 step, JobOutcome outcome)
{
    if (step == 0)
        return;
    if (const auto query = run(QStringLiteral("UPDATE batch_steps SET ended = ?, outcome = ? WHERE id = ?"),
                               {now(), outcomeWord(outcome), step}))
        query->finish();
}

QList<RecordedJob> WorkRecord::jobs(const QString &sql, const QVariantList &values)
{
    QList<RecordedJob> found;
    const std::shared_ptr<QSqlQuery> query = run(sql, values);
    if (!query)
        return found;
    while (query->next()) {
        RecordedJob job;
        job.id = query->value(0).toLongLong();
        job.session = query->value(1).toString();
        job.tool = query->value(2).toString();
        job.description = query->value(3).toString();
        job.started = QDateTime::fromMSecsSinceEpoch(query->value(4).toLongLong());
        job.ended = timeOf(query->value(5));
        job.outcome = outcomeOf(query->value(6));
        job.summary = query->value(7).toString();
        job.explanation = query->value(8).toString();
        job.outputs = outputsOf(query->value(9).toString());
        job.notRun = query->value(10).toInt();
        // A job without a plan has empty text here, which does not parse and gives an empty
        // object.
        job.plan = QJsonDocument::fromJson(query->value(11).toString().toUtf8()).object();
        found.append(job);
    }
    query->finish();
    return found;
}

QList<RecordedJob> WorkRecord::history(int offset, int limit)
{
    // The id settles the order of jobs that ended in the same millisecond, so pages neither repeat
    // nor skip them. LIMIT comes before OFFSET in the SQL, the reverse of the parameters.
    return jobs(QStringLiteral("SELECT ") + jobColumns
                    + QStringLiteral(" FROM jobs WHERE session <> ? AND ended IS NOT NULL"
                                     " ORDER BY ended DESC, id DESC LIMIT ? OFFSET ?"),
                {m_session, limit, offset});
}

namespace {
// Reads columns 0 to 4, which itemColumns and stepColumns must both begin with in this order; what
// is particular to each kind starts at 5.
void readStep(const QSqlQuery &query, RecordedStep &step)
{
    step.id = query.value(0).toLongLong();
    step.job = query.value(1).toLongLong();
    step.began = QDateTime::fromMSecsSinceEpoch(query.value(2).toLongLong());
    step.ended = timeOf(query.value(3));
    step.outcome = outcomeOf(query.value(4));
}
// The prefixes are needed in unfinishedWork(), where the join with jobs would make id, ended and
// outcome ambiguous.
const QString itemColumns = QStringLiteral("i.id, i.job, i.began, i.ended, i.outcome, i.position, i.address, i.quality,"
                                           " i.container, i.folder, i.proxy, i.proxy_had_credentials, i.outputs");
const QString stepColumns = QStringLiteral("s.id, s.job, s.began, s.ended, s.outcome, s.video, s.folder, s.step,"
                                           " s.output");
} // namespace

QList<RecordedItem> WorkRecord::items(const QString &sql, const QVariantList &values)
{
    QList<RecordedItem> found;
    if (const auto query = run(sql, values)) {
        while (query->next()) {
            RecordedItem item;
            readStep(*query, item);
            // Filled by position, so the order of columns 5 to 11 must match the order of the
            // fields in DownloadItem.
            item.item = {query->value(5).toInt(),    query->value(6).toString(), query->value(7).toString(),
                         query->value(8).toString(), query->value(9).toString(), query->value(10).toString(),
                         query->value(11).toBool()};
            item.outputs = outputsOf(query->value(12).toString());
            found.append(item);
        }
        query->finish();
    }
    return found;
}

QList<RecordedBatchStep> WorkRecord::steps(const QString &sql, const QVariantList &values)
{
    QList<RecordedBatchStep> found;
    if (const auto query = run(sql, values)) {
        while (query->next()) {
            RecordedBatchStep step;
            readStep(*query, step);
            step.step = {query->value(5).toString(), query->value(6).toString(), query->value(7).toString(),
                         query->value(8).toString()};
            found.append(step);
        }
        query->finish();
    }
    return found;
}

// Say a killed queue of five addresses had begun three and ended two: `items` holds the one cut
// off, while itemsOf() returns all three. The two never begun have no row.
UnfinishedWork WorkRecord::unfinishedWork()
{
    UnfinishedWork work;
    work.jobs = jobs(QStringLiteral("SELECT ") + jobColumns
                         + QStringLiteral(" FROM jobs WHERE session <> ? AND ended IS NULL ORDER BY id"),
                     {m_session});
    work.items = items(QStringLiteral("SELECT ") + itemColumns
                           + QStringLiteral(" FROM download_items i JOIN jobs j ON j.id = i.job WHERE j.session <> ?"
                                            " AND j.ended IS NULL AND i.ended IS NULL ORDER BY i.id"),
                       {m_session});
    work.steps = steps(QStringLiteral("SELECT ") + stepColumns
                           + QStringLiteral(" FROM batch_steps s JOIN jobs j ON j.id = s.job WHERE j.session <> ?"
                                            " AND j.ended IS NULL AND s.ended IS NULL ORDER BY s.id"),
                       {m_session});
    return work;
}

QList<RecordedItem> WorkRecord::itemsOf(qint64 job)
{
    return items(QStringLiteral("SELECT ") + itemColumns
                     + QStringLiteral(" FROM download_items i WHERE i.job = ? ORDER BY i.id"),
                 {job});
}

QList<RecordedBatchStep> WorkRecord::stepsOf(qint64 job)
{
    return steps(QStringLiteral("SELECT ") + stepColumns
                     + QStringLiteral(" FROM batch_steps s WHERE s.job = ? ORDER BY s.id"),
                 {job});
}

void WorkRecord::clearEnded()
{
    // The items and steps go with their jobs (ON DELETE CASCADE).
    if (const auto query = run(QStringLiteral("DELETE FROM jobs WHERE ended IS NOT NULL"), {}))
        query->finish();
}

void WorkRecord::clearAll()
{
    // Work that a sign-out stopped stays until the next start offers it (see follow()):
    // what it keeps is what its resumption needs, the rest goes.
    if (const auto query = run(QStringLiteral("DELETE FROM jobs WHERE ended IS NOT NULL OR plan = ''"), {}))
        query->finish();
    // Jobs still running lose the link to their rows. When one ends, follow() finds id 0 and
    // writes nothing, so a planned row kept above stays unfinished.
    m_ids.clear();
    m_planned.clear();
}

} // namespace corvalo
