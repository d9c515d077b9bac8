#include "core/screens/ytd_screen_state.h"

#include "core/jobs/lanes.h"

#include "core/paths.h"
#include "core/record/resumption.h"
#include "core/record/work_record.h"
#include "core/session/credential_store.h"
#include "core/commands/ytdlp.h"
#include "core/files/private_folder.h"
#include "core/session/preferences_store.h"
#include "core/jobs/progress.h"
#include "core/jobs/explanations.h"
#include "core/jobs/job.h"
#include "core/jobs/container_runner.h"
#include "core/jobs/session_jobs.h"
#include "core/tool_job.h"
#include "core/platform/file_panels.h"
#include "core/platform/notices.h"
#include "core/screens/ytd_arguments.h"
#include "core/screens/ytd_cookies.h"
#include "core/log/live_log.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>

#include <memory>
#include <vector>

#include <algorithm>

namespace corvalo {

namespace {
// What the downloader calls a file it has not finished.
const QString partSuffix = QStringLiteral(".part");

QString closingLine(qsizetype total)
{
    return QStringLiteral("🎉 ดาวน์โหลดครบทั้ง %1 รายการเรียบร้อยแล้ว!").arg(total);
}

// How a queue of which `done` items ran ended: well when none failed (`whenWell` is the
// summary), else failed, told by the failed item's own line for a queue of one and by
// the count otherwise, with the last failure's explanation.
JobEnd queueEnd(qsizetype done, qsizetype failed, const QString &lastFailure, const QString &lastExplanation,
                const QString &whenWell)
{
    if (failed == 0)
        return {JobOutcome::Done, whenWell, {}};
    const QString summary = done == 1 ? lastFailure : ytd::failedSummary(done, failed);
    return {JobOutcome::Failed, summary, lastExplanation};
}

// The end of a queue whose screen was left after its `done`-th address, whose line was
// `itemLine`: the job tells what it left undone.
void endLeftQueue(Job *job, qsizetype total, qsizetype done, qsizetype failed, const QString &lastFailure,
                  const QString &lastExplanation, const QString &itemLine, bool anyDownloaded,
                  const QString &outputFolder)
{
    job->setNotRun(int(total - done));
    if (anyDownloaded)
        job->setOutput(outputFolder);
    job->end(queueEnd(done, failed, lastFailure, lastExplanation, done == total ? closingLine(total) : itemLine));
}

// Keeps the cookies file chosen (or none) across restarts. Remembering is a convenience:
// a store that cannot write leaves the choice to this session.
QCoro::Task<> keepCookiesChoice(PreferencesStore *store, std::optional<QString> path)
{
    const QString key = PreferencesStore::cookiesFileKey;
    try {
        if (path)
            co_await store->setText(key, *path);
        else
            co_await store->remove(key);
    } catch (const Failure &) {
    }
}

// The private folder of one address (see files::PrivateFolder), holding what must not be
// on the command line: a fresh copy of the cookies file, and the downloader's
// configuration file with a proxy that holds a user name or password. No folder when
// the address needs neither. When the cookies file cannot serve any more, or the folder
// cannot be made, `problem` says why and the address is not run: the queue goes on.
struct ItemPrivateFiles
{
    std::unique_ptr<files::PrivateFolder> folder;
    QString problem;     // what kept the address from starting; empty when nothing did
    QString explanation; // its "💡" line
};

ItemPrivateFiles privateFolderFor(const std::optional<QString> &cookiesFile, const QString &proxy)
{
    const bool credentials = commands::holdsCredentials(proxy);
    if (!cookiesFile && !credentials)
        return {};
    ytd::CookiesCheck cookies;
    if (cookiesFile) {
        cookies = ytd::checkCookiesFile(*cookiesFile);
        if (!cookies.usable())
            return {nullptr, ytd::cookiesNotice(cookies, *cookiesFile), ytd::cookiesExplanation};
    }
    try {
        auto folder = std::make_unique<files::PrivateFolder>();
        if (cookiesFile)
            folder->write(commands::cookiesCopyName, cookies.copy);
        if (credentials)
            folder->write(commands::privateConfigName, commands::privateConfig(proxy));
        return {std::move(folder), {}, {}};
    } catch (const Failure &failure) {
        return {nullptr, failure.description(), ytd::privateFolderExplanation(files::privateFoldersRoot())};
    }
}
} // namespace

YtdScreenState::YtdScreenState(Services &services, QObject *parent)
    : LogScreenState(services, QStringLiteral("downloader"), {PickRule::Folder, std::nullopt}, parent)
    , _qualities(ytd::qualities())
    , _selectedQuality(ytd::bestQuality)
    , _formats(ytd::formats())
    , _cookiesFile(services.preferences->textValue(PreferencesStore::cookiesFileKey))
{
    _concurrency = std::clamp(
        services.preferences->textValue(PreferencesStore::downloaderConcurrencyKey).value_or(QString()).toInt(), 1,
        maxConcurrency);
    // A queue of an earlier session handed here goes on, now or when it is handed.
    followResumption(Resumption::downloaderTool, [this] { _resumeHanded(); });
}

QCoro::Task<> YtdScreenState::_pickDirectory()
{
    return pick();
}

void YtdScreenState::choose(const QStringList &chosen)
{
    update([&] { _outputDirectory = chosen.first(); });
}

QCoro::Task<> YtdScreenState::_pickCookiesFile()
{
    QPointer<YtdScreenState> self(this);
    FilePanels &panels = *m_services.panels;
    Notices &notices = *m_services.notices;
    PreferencesStore *store = m_services.preferences;
    // Named, not temporaries of the co_await: GCC 12 destroys such temporaries twice.
    // Any file: browsers' extensions name their exports as they like.
    const std::optional<FileTypeGroup> anyFile;
    const std::optional<QString> start = _cookiesFile ? std::optional<QString>(paths::parentFolder(*_cookiesFile))
                                                      : std::nullopt;
    const std::optional<QString> chosen = co_await panels.openFile(anyFile, start);
    if (!self || !chosen)
        co_return;
    const ytd::CookiesCheck check = ytd::checkCookiesFile(*chosen);
    if (!check.usable()) {
        notices.show(ytd::cookiesNotice(check, *chosen));
        co_return;
    }
    update([&] { _cookiesFile = *chosen; });
    const std::optional<QString> kept = *chosen;
    co_await keepCookiesChoice(store, kept);
}

void YtdScreenState::_clearCookiesFile()
{
    if (!_cookiesFile)
        return;
    update([&] { _cookiesFile.reset(); });
    keepCookiesChoice(m_services.preferences, std::nullopt);
}

void YtdScreenState::_selectQuality(const QString &quality)
{
    if (_qualities.contains(quality) && quality != _selectedQuality)
        update([&] { _selectedQuality = quality; });
}

void YtdScreenState::_selectFormat(const QString &format)
{
    if (_formats.contains(format) && format != _selectedFormat)
        update([&] { _selectedFormat = format; });
}

namespace {
QCoro::Task<> keepCount(PreferencesStore *store, QString key, int count)
{
    try {
        co_await store->setText(key, QString::number(count));
    } catch (const Failure &) {
        // One address at a time again next time.
    }
}
} // namespace

void YtdScreenState::_setConcurrency(int count)
{
    count = std::clamp(count, 1, maxConcurrency);
    if (count == _concurrency)
        return;
    update([&] { _concurrency = count; });
    keepCount(m_services.preferences, PreferencesStore::downloaderConcurrencyKey, count);
}

QCoro::Task<> YtdScreenState::_startDownload()
{
    const QStringList addresses = ytd::downloadQueue(_urlField);
    const QString proxy = trimmed(_proxyField);
    if (addresses.isEmpty()) {
        m_services.notices->show(noAddressNotice);
        co_return;
    }
    if (!_outputDirectory) {
        m_services.notices->show(noFolderNotice);
        co_return;
    }
    // A cookies file that is gone or no longer one is told before anything starts.
    const std::optional<QString> cookiesFile = _cookiesFile;
    if (cookiesFile) {
        const ytd::CookiesCheck check = ytd::checkCookiesFile(*cookiesFile);
        if (!check.usable()) {
            m_services.notices->show(ytd::cookiesNotice(check, *cookiesFile));
            co_return;
        }
    }
    if (refusedByRunner())
        co_return;
    QueueRun run;
    run.total = addresses.size();
    run.proxy = proxy;
    run.cookiesFile = cookiesFile;
    run.followChoices = true;
    run.concurrency = _concurrency;
    for (qsizetype i = 0; i < addresses.size(); ++i)
        run.items.append({int(i), addresses.at(i), _selectedQuality, _selectedFormat, *_outputDirectory, proxy,
                          commands::holdsCredentials(proxy)});
    co_await runQueue(std::move(run));
}

namespace {
// What a queue is to do, as the record keeps it for its resumption: its addresses with
// the choices they had when it started. The proxy's user name and password stay out of
// it (the keychain keeps the proxy for the resumption, see Resumption::proxyEntry).
QJsonObject planOf(qsizetype total, const QList<DownloadItem> &items, const QString &proxy,
                   const std::optional<QString> &cookiesFile)
{
    QJsonArray list;
    for (const DownloadItem &item : items)
        list.append(QJsonObject{{QStringLiteral("position"), item.position},
                                {QStringLiteral("address"), item.address},
                                {QStringLiteral("quality"), item.quality},
                                {QStringLiteral("container"), item.container},
                                {QStringLiteral("folder"), item.folder}});
    QJsonObject plan{{QStringLiteral("total"), qint64(total)},
                     {QStringLiteral("items"), list},
                     {QStringLiteral("proxy"), commands::withoutCredentials(proxy)},
                     {QStringLiteral("proxyHadCredentials"), commands::holdsCredentials(proxy)}};
    if (cookiesFile)
        plan.insert(QStringLiteral("cookies"), *cookiesFile);
    return plan;
}

QCoro::Task<> keepProxy(CredentialStore *credentials, qint64 job, QString proxy)
{
    try {
        co_await credentials->write(Resumption::proxyEntry(job), proxy);
    } catch (const Failure &) {
        // No keychain: a resumption goes on without the proxy's password.
    }
}

QCoro::Task<> forgetProxy(CredentialStore *credentials, qint64 job)
{
    try {
        co_await credentials->remove(Resumption::proxyEntry(job));
    } catch (const Failure &) {
    }
}
} // namespace

QCoro::Task<> YtdScreenState::_resumeHanded()
{
    QPointer<YtdScreenState> self(this);
    Resumption &resumption = *m_services.resumption;
    if (_isDownloading)
        co_return;
    const std::optional<RecordedJob> work = resumption.take(Resumption::downloaderTool);
    if (!work)
        co_return;
    if (refusedByRunner()) {
        resumption.giveBack(*work);
        co_return;
    }
    const QJsonObject &plan = work->plan;
    QueueRun run;
    run.resumes = work->id;
    run.concurrency = _concurrency;
    run.total = plan.value(QStringLiteral("total")).toInteger();
    run.proxy = plan.value(QStringLiteral("proxy")).toString();
    if (plan.value(QStringLiteral("proxyHadCredentials")).toBool()) {
        CredentialStore *credentials = m_services.credentials;
        std::optional<QString> kept;
        try {
            const QString entry = Resumption::proxyEntry(work->id);
            kept = co_await credentials->read(entry);
        } catch (const Failure &) {
        }
        if (!self)
            co_return;
        if (kept)
            run.proxy = *kept;
    }
    if (plan.contains(QStringLiteral("cookies")))
        run.cookiesFile = plan.value(QStringLiteral("cookies")).toString();
    // How each address of the earlier session ended, by its place in the queue: the last
    // record of each.
    QHash<int, std::optional<JobOutcome>> ended;
    for (const RecordedItem &item : m_services.record->itemsOf(work->id))
        ended.insert(item.item.position, item.outcome);
    for (const QJsonValue &value : plan.value(QStringLiteral("items")).toArray()) {
        const QJsonObject item = value.toObject();
        const int position = item.value(QStringLiteral("position")).toInt();
        const std::optional<JobOutcome> outcome = ended.value(position);
        if (outcome == JobOutcome::Done) {
            ++run.doneBefore;
            continue;
        }
        if (outcome == JobOutcome::Failed) {
            ++run.failedBefore;
            continue;
        }
        run.items.append(
            {position, item.value(QStringLiteral("address")).toString(),
             item.value(QStringLiteral("quality")).toString(), item.value(QStringLiteral("container")).toString(),
             item.value(QStringLiteral("folder")).toString(), run.proxy, commands::holdsCredentials(run.proxy)});
    }
    co_await runQueue(std::move(run));
}

QCoro::Task<> YtdScreenState::runQueue(QueueRun run)
{
    QPointer<YtdScreenState> self(this);
    // Two downloads of one address into one folder would write the same incomplete file.
    Claims claims;
    for (const DownloadItem &item : std::as_const(run.items))
        claims.writes.append(Claims::download(item.folder, item.address));
    if (refuseClaimed(claims)) {
        if (run.resumes != 0)
            m_services.resumption->giveBack(run.resumes);
        co_return;
    }
    const qsizetype total = run.total;
    update([&] {
        _isDownloading = true;
        _logs->clear();
        if (run.resumes != 0) {
            _logs->append(resumedLine.arg(run.items.size()).arg(total));
            if (!run.items.isEmpty())
                _logs->append(QStringLiteral("🎥 ความละเอียด: ") + run.items.first().quality
                              + QStringLiteral(" | นามสกุลไฟล์: ") + run.items.first().container);
        } else {
            _logs->append(QStringLiteral("🚀 พบลิงก์ทั้งหมด %1 รายการ กำลังเริ่มคิวดาวน์โหลด...").arg(total));
            _logs->append(QStringLiteral("🎥 ความละเอียด: ") + _selectedQuality + QStringLiteral(" | นามสกุลไฟล์: ")
                          + _selectedFormat);
        }
    });

    const QString what = total == 1 ? QStringLiteral("ดาวน์โหลด ") + run.items.value(0).address
                                    : QStringLiteral("ดาวน์โหลด %1 รายการ").arg(total);
    // Named, not temporaries of the co_await: GCC 12 destroys such temporaries twice.
    const JobBody body = [this, run](Job *job) { return download(run, job); };
    // A resumed queue goes on under the earlier session's record of it.
    if (run.resumes != 0)
        m_services.record->adoptNext(run.resumes);
    const JobResult end = co_await runJob(what, body, claims);
    if (!self)
        co_return;
    _reportEnd(end, startFailurePrefix);
    update([&] {
        _isDownloading = false;
        if (run.resumes == 0)
            _urlField.clear();
    });
    // Work handed here while this queue ran goes on now.
    if (m_services.resumption->isHandedTo(Resumption::downloaderTool))
        _resumeHanded();
}

QCoro::Task<> YtdScreenState::download(QueueRun run, Job *job)
{
    QPointer<YtdScreenState> self(this);
    const qsizetype total = run.total;
    const QString &proxy = run.proxy;
    const std::optional<QString> &cookiesFile = run.cookiesFile;
    const QList<DownloadItem> &queue = run.items;
    const QString outputFolder = queue.isEmpty() ? _outputDirectory.value_or(QString()) : queue.first().folder;
    WorkRecord &record = *m_services.record;
    const qint64 recordedJob = record.idOf(job);
    // A quit or a sign-out leaves the queue to go on at the next start; the proxy's
    // password waits in the keychain until the queue is over.
    QList<DownloadItem> planned = run.items;
    record.setPlan(recordedJob, planOf(total, planned, proxy, cookiesFile));
    const bool keepsProxy = recordedJob != 0 && commands::holdsCredentials(proxy);
    if (keepsProxy)
        co_await keepProxy(m_services.credentials, recordedJob, proxy);
    struct ForgetProxy
    {
        CredentialStore *credentials;
        SessionJobs *jobs;
        qint64 job;
        bool keeps;
        ~ForgetProxy()
        {
            // A quit or a sign-out leaves it for the resumption.
            if (keeps && !jobs->refuses(SessionJobs::Refusal::AllStopped))
                forgetProxy(credentials, job);
        }
    } const forget{m_services.credentials, m_services.jobs, recordedJob, keepsProxy};

    auto shared = std::make_shared<QueueShared>();
    shared->anyDownloaded = run.doneBefore > 0;
    shared->failed = run.failedBefore;
    // "ทำพร้อมกัน": that many addresses at once, each lane taking the next one not yet
    // taken; with one, the addresses go one after another as they always did.
    const int lanes = int(std::min<qsizetype>(run.concurrency, std::max<qsizetype>(queue.size(), 1)));
    // A named callable, not a temporary of the co_await's expression: GCC 12 destroyed
    // such a temporary twice.
    const auto turn = [&](int) { return downloadTurns(run, job, shared, lanes > 1); };
    co_await runLanes(lanes, turn);
    // Once the screen is left the queue ends after the addresses in flight: the job tells
    // what it left undone.
    if (!self) {
        const qsizetype done = total - (queue.size() - shared->next) - shared->notRun;
        endLeftQueue(job, total, done, shared->failed, shared->lastFailure, shared->lastExplanation,
                     shared->lastItemLine, shared->anyDownloaded, outputFolder);
        co_return;
    }
    if (shared->anyDownloaded)
        job->setOutput(outputFolder);
    // The closing line counts every address; the job's summary says how many failed.
    job->end(queueEnd(total, shared->failed, shared->lastFailure, shared->lastExplanation, closingLine(total)));
    update([&] {
        _logs->append(separatorLine);
        _logs->append(closingLine(total));
        if (shared->anyDownloaded)
            _revealPath = outputFolder;
    });
}

namespace {
// The log lines of one of several addresses running at once: each begins with the
// address's place. The downloader's progress reports stay out of the log, all but the
// closing one of a download: several downloads' reports would interleave line by line,
// and the job's bar shows the queue's progress.
ChunkRule itemLines(QString prefix)
{
    return [prefix = std::move(prefix)](LiveLog *log, const QString &chunk) {
        if (!log)
            return;
        static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
        for (const QString &line : chunk.split(lineBreak, Qt::SkipEmptyParts)) {
            if (line.trimmed().isEmpty())
                continue;
            const std::optional<progress::Reading> reading = progress::ytdlpReading(line);
            if (reading && reading->secondsLeft != 0.0)
                continue;
            log->append(prefix + line);
        }
    };
}
} // namespace

QCoro::Task<> YtdScreenState::downloadTurns(QueueRun run, Job *job, std::shared_ptr<QueueShared> shared, bool prefixed)
{
    QPointer<YtdScreenState> self(this);
    const ProgressRule progress{{QStringLiteral("[download]")}, QStringLiteral("[download]")};
    const qsizetype total = run.total;
    const QString &proxy = run.proxy;
    const std::optional<QString> &cookiesFile = run.cookiesFile;
    const QList<DownloadItem> &queue = run.items;
    WorkRecord &record = *m_services.record;
    const qint64 recordedJob = record.idOf(job);
    for (;;) {
        // A stopped job, or a screen that was left, starts no further address.
        if (!self || shared->next >= queue.size())
            co_return;
        job->throwIfStopped();
        const qsizetype index = shared->next++;
        const DownloadItem &queued = queue.at(index);
        const qsizetype k = queued.position + 1;
        const QString &address = queued.address;
        const QString position = QStringLiteral("[%1/%2]").arg(k).arg(total);
        // Several addresses at once: each line of an address begins with its place.
        const QString prefix = prefixed ? position + u' ' : QString();
        // A fresh queue follows the drop-downs from the next address on; a resumed one keeps
        // the choices it had.
        const QString quality = run.followChoices ? _selectedQuality : queued.quality;
        const QString format = run.followChoices ? _selectedFormat : queued.container;
        const QString &itemFolder = queued.folder;
        update([&] {
            if (prefixed) {
                _logs->append(prefix + QStringLiteral("⏳ กำลังดึงข้อมูล: ") + address);
            } else {
                _logs->append(separatorLine);
                _logs->append(QStringLiteral("⏳ [%1/%2] กำลังดึงข้อมูล: ").arg(k).arg(total) + address);
            }
        });
        // Removed as soon as the address's run is over, however it ended.
        ItemPrivateFiles item = privateFolderFor(cookiesFile, proxy);
        if (!item.problem.isEmpty()) {
            // This address cannot start; the next ones may (a cookies file put back).
            ++shared->failed;
            shared->lastFailure = ytd::notStartedLine(k, item.problem);
            shared->lastExplanation = item.explanation;
            shared->lastItemLine = shared->lastFailure;
            const qint64 recordedItem = record.beginItem(recordedJob,
                                                         {queued.position, address, quality, format, itemFolder, proxy,
                                                          commands::holdsCredentials(proxy)});
            record.endItem(recordedItem, JobOutcome::Failed);
            ++shared->ended;
            if (!self)
                co_return;
            update([&] {
                _logs->append(prefix + shared->lastFailure);
                _logs->append(prefix + shared->lastExplanation);
            });
            continue;
        }
        std::unique_ptr<files::PrivateFolder> privateFolder = std::move(item.folder);
        const ytd::PrivateFiles privateFiles{privateFolder ? privateFolder->path() : QString(),
                                             cookiesFile.has_value()};
        const QStringList arguments = ytd::ytdArguments(itemFolder, proxy, quality, format, address, privateFiles);
        // Two downloads never write one file at once: while another download writes into
        // this folder, this one learns its file's name first and waits its turn.
        Destinations &destinations = m_services.jobs->destinations();
        const DestinationTicket ticket(destinations, itemFolder);
        if (destinations.anyBefore(ticket.ticket())) {
            update([&] { _logs->append(prefix + ytd::namingLine(k)); });
            const QStringList naming = ytd::nameArguments(arguments);
            const RunResult named = co_await m_services.runner->runToCompletion(naming, job);
            const QString printed = named.standardOutput.trimmed();
            if (named.exitCode == 0 && !printed.isEmpty())
                destinations.name(ticket.ticket(), printed.split(u'\n').last());
            const std::function<void(const QString &)> onClash = [self, k, prefix](const QString &stem) {
                if (self)
                    self->update([&] { self->_logs->append(prefix + ytd::waitingLine(k, stem)); });
            };
            co_await destinations.waitForTurn(ticket.ticket(), job, onClash);
            // Left while it waited: this address was not run.
            if (!self) {
                ++shared->notRun;
                co_return;
            }
        }
        // The address is recorded before its run starts and when it ends.
        const qint64 recordedItem = record.beginItem(recordedJob,
                                                     {queued.position, address, quality, format, itemFolder, proxy,
                                                      commands::holdsCredentials(proxy)});
        // A stopped download keeps its partial files: the downloader resumes them.
        if (!prefixed)
            job->setProgress({std::nullopt, std::nullopt, position});
        auto reader = std::make_shared<progress::YtdlpReader>();
        // Output can still arrive while the runner goes (its processes end after its
        // jobs were deleted): the job is reached through a guard.
        const QPointer<Job> jobGuard(job);
        // The file the downloader names is known to the session's other downloads and to
        // the record (what a "ทิ้ง" after a crash removes); a line may come in two chunks.
        auto pending = std::make_shared<QString>();
        const quint64 own = ticket.ticket();
        const QPointer<Destinations> named(&destinations);
        const QPointer<WorkRecord> recordGuard(&record);
        const qsizetype items = queue.size();
        const std::function<void(const QString &)> watch = [self, jobGuard, reader, position, pending, named, own,
                                                            recordGuard, recordedItem, shared, index, items,
                                                            prefixed](const QString &chunk) {
            pending->append(chunk);
            const qsizetype lineEnd = std::max(pending->lastIndexOf(u'\n'), pending->lastIndexOf(u'\r'));
            if (lineEnd >= 0) {
                static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
                for (const QString &line : pending->left(lineEnd).split(lineBreak)) {
                    const std::optional<QString> destination = commands::downloadDestination(line);
                    if (destination && named)
                        named->name(own, *destination);
                    if (destination && recordGuard)
                        recordGuard->nameItemOutput(recordedItem, *destination);
                }
                pending->remove(0, lineEnd + 1);
            }
            if (const std::optional<progress::Reading> reading = reader->feed(chunk)) {
                JobProgress now{reading->percent, reading->secondsLeft, position};
                if (prefixed) {
                    // Several at once: the share of this run's addresses done, those in
                    // flight counted by their own shares.
                    shared->running.insert(index, reading->percent.value_or(0));
                    double share = double(shared->ended);
                    for (const double percent : std::as_const(shared->running))
                        share += percent / 100;
                    now = {100 * share / double(items), std::nullopt, position};
                }
                if (self)
                    self->_progress = now; // inside the chunk's update
                if (jobGuard)
                    jobGuard->setProgress(now);
            }
        };
        auto errorOutput = std::make_shared<QString>();
        // A failed download leaves its ".part" file, which the downloader resumes on a
        // later run; until then it is incomplete, and the explanation names it.
        const QHash<QString, explain::FileMark> partsBefore = explain::marksIn(itemFolder, partSuffix);
        // yt-dlp names the file it writes on its standard output ("[download] Destination: NAME").
        auto standardOutput = std::make_shared<QString>();
        const ChunkRule outputRule = prefixed ? itemLines(prefix) : chunks::lines(progress);
        const int exitCode = co_await streamIntoLog(
            self, *m_services.runner, arguments, chunks::keeping(outputRule, standardOutput),
            chunks::keeping(chunks::prefixed(prefix + errorPrefix), errorOutput), job, watch);
        privateFolder.reset();
        record.endItem(recordedItem, exitCode == 0 ? JobOutcome::Done : JobOutcome::Failed);
        shared->running.remove(index);
        ++shared->ended;
        shared->anyDownloaded = shared->anyDownloaded || exitCode == 0;
        const QString itemLine =
            exitCode == 0
                ? QStringLiteral("✅ คิวที่ %1 เสร็จสมบูรณ์!").arg(k)
                : QStringLiteral(
                      "⚠️ คิวที่ %1 สิ้นสุดด้วยข้อผิดพลาด (Exit Code: %2)")
                      .arg(k)
                      .arg(exitCode);
        const std::optional<QString> explanation = exitCode == 0 ? std::nullopt
                                                                 : explain::forRun(
                                                                     {explain::Tool::Downloader, exitCode, *errorOutput,
                                                                      explain::partLeftBehind(partsBefore, itemFolder,
                                                                                              *standardOutput),
                                                                      !proxy.isEmpty(), *standardOutput});
        if (exitCode != 0) {
            ++shared->failed;
            shared->lastFailure = itemLine;
            if (explanation)
                shared->lastExplanation = *explanation;
        }
        shared->lastItemLine = itemLine;
        // Once the screen is left the queue ends here: the job tells what it left undone.
        if (!self)
            co_return;
        update([&] {
            _logs->append(prefix + itemLine);
            if (explanation)
                _logs->append(prefix + *explanation);
        });
    }
}

} // namespace corvalo
