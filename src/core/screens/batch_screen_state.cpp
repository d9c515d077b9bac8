#include "core/screens/batch_screen_state.h"

#include "core/jobs/lanes.h"

#include "core/paths.h"
#include "core/record/resumption.h"
#include "core/record/work_record.h"
#include "core/commands/docker.h"
#include "core/commands/ffmpeg.h"
#include "core/commands/mktorrent.h"
#include "core/commands/vcsi.h"
#include "core/failure.h"
#include "core/files/files.h"
#include "core/jobs/progress.h"
#include "core/jobs/explanations.h"
#include "core/jobs/job.h"
#include "core/tool_job.h"
#include "core/platform/file_panels.h"
#include "core/platform/notices.h"
#include "core/release/announce_url_state.h"
#include "core/jobs/container_runner.h"
#include "core/jobs/tool_images.h"
#include "core/tools/tools.h"
#include "core/screens/mediainfo_report.h"
#include "core/screens/torrent_screen_state.h"
#include "core/session/preferences_store.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <vector>
#include <QPointer>

namespace corvalo {

namespace batch {

namespace {
} // namespace

Item item(const QString &videoPath)
{
    Item i;
    i.videoFolder = paths::parentFolder(videoPath);
    i.videoName = paths::baseName(videoPath);
    i.title = paths::stem(i.videoName);
    i.titleFolder = paths::join(i.videoFolder, i.title);
    return i;
}

QString contactSheetName(const Item &item)
{
    return item.title + QStringLiteral("_thumb.jpg");
}

QString torrentName(const Item &item)
{
    return item.title + QStringLiteral(".torrent");
}

QString posterName(const Item &item)
{
    return item.title + QStringLiteral("_poster.jpg");
}

QString mediaInfoName(const Item &item)
{
    return mediainfo::reportName(item.videoName);
}

QStringList contactSheetArguments(const Item &item)
{
    return commands::contactSheet({.folder = item.titleFolder,
                                   .videoName = item.videoName,
                                   .grid = QStringLiteral("4x4"),
                                   .width = 1024,
                                   .outputName = contactSheetName(item)});
}

QStringList torrentArguments(const Item &item, const QString &announce, const QString &pieceLength,
                             const QString &sourceString)
{
    return commands::makeTorrent({.folder = item.titleFolder,
                                  .isPrivate = true,
                                  .pieceLength = pieceLength,
                                  .announce = announce,
                                  .sourceString = trimmed(sourceString),
                                  .outputName = torrentName(item),
                                  .sourceName = item.videoName});
}

QStringList posterArguments(const Item &item)
{
    // Two minutes in; a poster that is already there is refused before the run, never replaced.
    return commands::still({.folder = item.titleFolder,
                            .videoName = item.videoName,
                            .time = QStringLiteral("00:02:00"),
                            .outputPath = posterName(item)});
}

QStringList mediaInfoArguments(const Item &item)
{
    return mediainfo::reportArguments(paths::join(item.titleFolder, item.videoName));
}

QStringList stepNames(bool withMediaInfo)
{
    QStringList names{QStringLiteral("move"), QStringLiteral("thumbnail"), QStringLiteral("torrent"),
                      QStringLiteral("poster")};
    if (withMediaInfo)
        names.append(QStringLiteral("mediainfo"));
    return names;
}

QString failedSummary(qsizetype total, qsizetype failed)
{
    return QStringLiteral(
               "⚠️ Auto Batch เสร็จ %1 จาก %2 เรื่อง, ล้มเหลว %3")
        .arg(total - failed)
        .arg(total)
        .arg(failed);
}

} // namespace batch

BatchScreenState::BatchScreenState(const Services &services, QObject *parent)
    : LogScreenState(services, QStringLiteral("batch"), {PickRule::SeveralFiles, file_types::videos()}, parent)
    , m_announce(new AnnounceUrlState(services, this))
{
    _withMediaInfo = services.preferences->boolValue(PreferencesStore::batchMediaInfoKey).value_or(false);
    _autoPieceSize = services.preferences->boolValue(PreferencesStore::batchAutoPieceSizeKey).value_or(false);
    _source = torrent::storedSource(*services.preferences);
    _concurrency = std::clamp(
        services.preferences->textValue(PreferencesStore::batchConcurrencyKey).value_or(QString()).toInt(), 1,
        maxConcurrency);
    _loadInitialData();
    // Work of an earlier session handed here goes on, now or when it is handed.
    followResumption(Resumption::batchTool, [this] { _resumeHanded(); });
}

namespace {
QCoro::Task<> keepChoice(PreferencesStore *store, QString key, bool on)
{
    try {
        co_await store->setBool(key, on);
    } catch (const Failure &) {
        // The option starts off again next time.
    }
}
QCoro::Task<> keepCount(PreferencesStore *store, QString key, int count)
{
    try {
        co_await store->setText(key, QString::number(count));
    } catch (const Failure &) {
        // One video at a time again next time.
    }
}
} // namespace

void BatchScreenState::_setWithMediaInfo(bool on)
{
    if (on == _withMediaInfo)
        return;
    update([&] { _withMediaInfo = on; });
    keepChoice(m_services.preferences, PreferencesStore::batchMediaInfoKey, on);
}

void BatchScreenState::_setAutoPieceSize(bool on)
{
    if (on == _autoPieceSize)
        return;
    update([&] { _autoPieceSize = on; });
    keepChoice(m_services.preferences, PreferencesStore::batchAutoPieceSizeKey, on);
}

void BatchScreenState::_setConcurrency(int count)
{
    count = std::clamp(count, 1, maxConcurrency);
    if (count == _concurrency)
        return;
    update([&] { _concurrency = count; });
    keepCount(m_services.preferences, PreferencesStore::batchConcurrencyKey, count);
}

void BatchScreenState::_setSource(const QString &text)
{
    update([&] { _source = text; });
    torrent::keepSource(m_services.preferences, text);
}

QString BatchScreenState::countText(qsizetype count)
{
    if (count == 0)
        return QStringLiteral("ยังไม่ได้เลือกไฟล์");
    return QStringLiteral("เลือกไว้ ") + QString::number(count) + QStringLiteral(" ไฟล์ เตรียมพร้อมลุย!");
}

QCoro::Task<> BatchScreenState::_pickFiles()
{
    return pick();
}

void BatchScreenState::choose(const QStringList &chosen)
{
    update([&] {
        _selectedFiles = chosen;
        _logs->append(QStringLiteral("📂 เลือกไฟล์เตรียมประมวลผลทั้งหมด ") + QString::number(chosen.size())
                      + QStringLiteral(" เรื่อง"));
    });
}

QCoro::Task<> BatchScreenState::_startBatchProcess()
{
    QPointer<BatchScreenState> self(this);
    const Services &services = m_services;
    const QString announce = m_announce->trimmedText();
    if (_selectedFiles.isEmpty() || refusedByRunner())
        co_return;
    if (announce.isEmpty()) {
        services.notices->show(noAnnounceText);
        co_return;
    }
    const bool kept = co_await m_announce->keepForRun(announce);
    if (!kept || !self)
        co_return;
    // Named, not temporaries of the co_await: GCC 12 destroys such temporaries twice.
    const QStringList videos = _selectedFiles;
    const RunOptions options{_withMediaInfo, _autoPieceSize, trimmed(_source), _concurrency};
    const StepRecords afresh;
    co_await runBatch(videos, announce, options, afresh, 0);
}

namespace {
// What a run is to do, as the record keeps it for its resumption: the videos and the
// options (the announce URL stays in the preferences, where the screen keeps it).
QJsonObject planOf(const QStringList &videos, bool withMediaInfo, bool autoPieceSize, const QString &source)
{
    return {{QStringLiteral("videos"), QJsonArray::fromStringList(videos)},
            {QStringLiteral("withMediaInfo"), withMediaInfo},
            {QStringLiteral("autoPieceSize"), autoPieceSize},
            {QStringLiteral("source"), source}};
}
} // namespace

QCoro::Task<> BatchScreenState::_resumeHanded()
{
    QPointer<BatchScreenState> self(this);
    Resumption &resumption = *m_services.resumption;
    if (_isProcessing || !resumption.isHandedTo(Resumption::batchTool))
        co_return;
    co_await m_announce->loadStored();
    if (!self || _isProcessing)
        co_return;
    const std::optional<RecordedJob> work = resumption.take(Resumption::batchTool);
    if (!work)
        co_return;
    if (refusedByRunner()) {
        resumption.giveBack(*work);
        co_return;
    }
    const QString announce = m_announce->trimmedText();
    if (announce.isEmpty()) {
        // Nothing can be made without it: the work is offered again.
        resumption.giveBack(*work);
        m_services.notices->show(noAnnounceText);
        co_return;
    }
    QStringList videos;
    for (const QJsonValue &video : work->plan.value(QStringLiteral("videos")).toArray())
        videos.append(video.toString());
    const RunOptions options{work->plan.value(QStringLiteral("withMediaInfo")).toBool(),
                             work->plan.value(QStringLiteral("autoPieceSize")).toBool(),
                             work->plan.value(QStringLiteral("source")).toString(), _concurrency};
    StepRecords recorded;
    for (const RecordedBatchStep &step : m_services.record->stepsOf(work->id))
        recorded[step.step.video].insert(step.step.step, step); // the last record of each step wins
    update([&] {
        _logs->append(separator);
        _logs->append(resumedLine);
    });
    co_await runBatch(videos, announce, options, recorded, work->id);
}

QCoro::Task<> BatchScreenState::runBatch(QStringList videos, QString announce, RunOptions options, StepRecords recorded,
                                         qint64 resumes)
{
    QPointer<BatchScreenState> self(this);
    // Each video, where it is and where its turn moves it: no other job may take one.
    Claims claims;
    for (const QString &video : videos) {
        const batch::Item item = batch::item(video);
        claims.writes << video << paths::join(item.titleFolder, item.videoName);
    }
    if (refuseClaimed(claims)) {
        if (resumes != 0)
            m_services.resumption->giveBack(resumes);
        co_return;
    }

    update([&] {
        _isProcessing = true;
        _logs->append(QStringLiteral("🚀 เริ่มกระบวนการ Auto Batch Processing..."));
    });

    auto tally = std::make_shared<Tally>();
    // Named, not temporaries of the co_await: GCC 12 destroys such temporaries twice.
    const QString what = QStringLiteral("Auto Batch %1 เรื่อง").arg(videos.size());
    const JobBody body = [this, videos, announce, options, tally, recorded](Job *job) {
        return processAll(videos, announce, options, job, tally, recorded);
    };
    // A resumed run goes on under the earlier session's record of it.
    if (resumes != 0)
        m_services.record->adoptNext(resumes);
    const JobResult end = co_await runJob(what, body, claims);
    if (!self)
        co_return;
    if (end.failure) {
        // A failure of the batch itself (a tool that could not be fetched): no video was
        // taken, all stay chosen.
        _reportFailure(end.failure, QStringLiteral("❌ "));
        update([&] {
            _selectedFiles = videos;
            _isProcessing = false;
        });
        co_return;
    }
    if (end.stopped) {
        // The videos already taken are in their title folders; the rest stay chosen.
        _reportEnd(end, QString());
        update([&] {
            _selectedFiles = videos.mid(tally->started);
            _isProcessing = false;
        });
        co_return;
    }
    update([&] {
        _logs->append(separator);
        _logs->append(QStringLiteral("🎉 ประมวลผล Auto Batch เสร็จสมบูรณ์ทุกเรื่องแล้ว!"));
        _selectedFiles.clear();
        _revealPath = tally->lastTitleFolder;
        _isProcessing = false;
    });
    _scrollToBottom();
}

QCoro::Task<> BatchScreenState::processAll(QStringList videos, QString announce, RunOptions options, Job *job,
                                           std::shared_ptr<Tally> tally, StepRecords recorded)
{
    const bool withMediaInfo = options.withMediaInfo;
    // A quit or a sign-out leaves the run to go on at the next start.
    m_services.record->setPlan(m_services.record->idOf(job),
                               planOf(videos, withMediaInfo, options.autoPieceSize, options.source));
    QPointer<BatchScreenState> self(this);
    const qsizetype count = videos.size();
    const int perVideo = batch::stepsPerVideo(withMediaInfo);
    const int steps = int(count) * perVideo;
    // Every tool of the steps is there before the first video is moved: a tool that
    // cannot be fetched ends the batch with no file touched. A step left off needs none.
    QStringList images = tools::batchImages();
    if (!withMediaInfo)
        images.removeAll(tools::mediainfoImage);
    for (const QString &image : images)
        co_await m_services.images->ensure(image, job);
    // What the videos' turns share: the next video to take, the steps done, the failures.
    auto run = std::make_shared<SharedRun>();
    run->count = count;
    run->steps = steps;
    run->perVideo = perVideo;
    run->clock.start();
    // "ทำพร้อมกัน": that many videos at once, each taking the next one not yet taken; with
    // one, the videos go one after another as they always did.
    const int lanes = int(std::min<qsizetype>(options.concurrency, std::max<qsizetype>(count, 1)));
    // A named callable, not a temporary of the co_await's expression: GCC 12 destroyed
    // such a temporary twice.
    const auto turn = [&](int) { return videoTurns(videos, announce, options, job, tally, recorded, run, lanes > 1); };
    co_await runLanes(lanes, turn);
    // Once the screen is left its state is gone: the videos in flight still got their
    // remaining steps, and no further video started; the job tells how many it left.
    if (!self) {
        leftUndone(job, int(count - run->next), tally, run->failed, run->lastExplanation);
        co_return;
    }
    job->end(batchEnd(count, run->failed, run->lastExplanation));
    if (tally->lastTitleFolder)
        job->setOutput(*tally->lastTitleFolder);
}

QCoro::Task<> BatchScreenState::videoTurns(QStringList videos, QString announce, RunOptions options, Job *job,
                                           std::shared_ptr<Tally> tally, StepRecords recorded,
                                           std::shared_ptr<SharedRun> run, bool prefixed)
{
    QPointer<BatchScreenState> self(this);
    const qsizetype count = run->count;
    const bool withMediaInfo = options.withMediaInfo;
    const int perVideo = run->perVideo;
    for (;;) {
        // A stopped job, or a screen that was left, starts no further video.
        if (!self || run->next >= count)
            co_return;
        job->throwIfStopped();
        const qsizetype i = run->next++;
        const batch::Item item = batch::item(videos.at(i));
        const QString position = QStringLiteral("[%1/%2]").arg(i + 1).arg(count);
        // Several videos at once: each line of a video begins with its place.
        const QString prefix = prefixed ? position + u' ' : QString();
        update([&] {
            if (prefixed) {
                _logs->append(prefix + QStringLiteral("⏳ กำลังจัดการเรื่อง: ") + item.title);
            } else {
                _logs->append(separator);
                _logs->append(QStringLiteral("⏳ %1 กำลังจัดการเรื่อง: ").arg(position) + item.title);
            }
        });
        job->setProgress({job->progress().percent, job->progress().secondsLeft, position});
        const auto steps = std::make_shared<VideoSteps>(VideoSteps{job, run, position});
        tally->started = std::max(tally->started, run->next);
        // A resumed run: a video whose turn ended in the earlier session is not taken again.
        const QHash<QString, RecordedBatchStep> earlier = recorded.value(videos.at(i));
        const auto ended = [&](JobOutcome outcome) {
            return std::any_of(earlier.begin(), earlier.end(),
                               [&](const RecordedBatchStep &step) { return step.outcome == outcome; });
        };
        const QStringList stepNames = batch::stepNames(withMediaInfo);
        const bool allDone = !earlier.isEmpty()
                             && std::all_of(stepNames.begin(), stepNames.end(), [&](const QString &name) {
                                    return earlier.value(name).outcome == JobOutcome::Done;
                                });
        if (ended(JobOutcome::Failed) || allDone) {
            if (allDone)
                tally->lastTitleFolder = item.titleFolder;
            else
                ++run->failed;
            run->stepsDone += perVideo;
            update([&] {
                _logs->append(
                    prefix
                    + (allDone ? QStringLiteral(
                           "⏭️ ทำเสร็จแล้วในครั้งก่อน: ")
                               : QStringLiteral(
                                   "⏭️ ล้มเหลวไปแล้วในครั้งก่อน: "))
                    + item.title);
            });
            continue;
        }
        // A stop ends the video's turn and the job (JobStopped passes through); a stop
        // that came after the last step of the last video ended finds nothing to stop.
        const std::optional<Failure> failed_ = co_await failureOf(
            prepare(item, videos.at(i), announce, options, job, steps, earlier, prefix));
        std::optional<QString> failure;
        std::optional<QString> explanation;
        if (failed_) {
            ++run->failed;
            failure = failed_->description();
            explanation = failed_->explanation().isEmpty() ? explain::forStartFailure(*failure)
                                                           : std::optional<QString>(failed_->explanation());
            if (explanation)
                run->lastExplanation = *explanation;
        } else {
            tally->lastTitleFolder = item.titleFolder;
        }
        // A video whose turn ended early still counts its steps as done.
        run->stepsDone += perVideo - steps->done;
        if (!self)
            co_return;
        _reportFailure(failure, prefix + QStringLiteral("❌ เกิดข้อผิดพลาดกับเรื่อง ") + item.title + QStringLiteral(": "));
        if (failure && explanation)
            update([&] { _logs->append(prefix + *explanation); });
        if (failure)
            _scrollToBottom();
    }
}

void BatchScreenState::VideoSteps::stepDone()
{
    ++done;
    ++run->stepsDone;
    const progress::Reading reading = progress::countReading(run->stepsDone, run->steps,
                                                             double(run->clock.elapsed()) / 1000);
    job->setProgress({reading.percent, reading.secondsLeft, position});
}

JobEnd BatchScreenState::batchEnd(qsizetype count, qsizetype failed, const QString &lastExplanation)
{
    if (failed == 0)
        return {JobOutcome::Done, QStringLiteral("🎉 ประมวลผล Auto Batch เสร็จสมบูรณ์ทุกเรื่องแล้ว!"), {}};
    return {JobOutcome::Failed, batch::failedSummary(count, failed), lastExplanation};
}

void BatchScreenState::leftUndone(Job *job, int notRun, const std::shared_ptr<Tally> &tally, qsizetype failed,
                                  const QString &lastExplanation)
{
    job->setNotRun(notRun);
    if (tally->lastTitleFolder)
        job->setOutput(*tally->lastTitleFolder);
    job->end(batchEnd(tally->started, failed, lastExplanation));
}

QCoro::Task<> BatchScreenState::prepare(batch::Item item, QString video, QString announce, RunOptions options, Job *job,
                                        std::shared_ptr<VideoSteps> steps, QHash<QString, RecordedBatchStep> earlier,
                                        QString prefix)
{
    QPointer<BatchScreenState> self(this);
    ContainerRunner &runner = *m_services.runner;
    // Each step is recorded before it starts, with what it will write, and when it ends.
    WorkRecord &record = *m_services.record;
    const qint64 recordedJob = record.idOf(job);
    const auto beginStep = [&](const QString &step, const QString &output) {
        return record.beginStep(recordedJob, {video, item.titleFolder, step, output});
    };
    // Reports only while the state exists; the steps go on either way.
    const auto report = [&](const QString &line) {
        if (self)
            update([&] { _logs->append(prefix + line); });
    };
    // Of a resumed video: a step that ended well is not run again; one that was under way
    // when the earlier session ended loses what it wrote (the record says the step was
    // making it, and refused to start over anything there) and runs again.
    const auto doneBefore = [&](const QString &step) { return earlier.value(step).outcome == JobOutcome::Done; };
    const auto removeUnfinished = [&](const QString &step) {
        const auto found = earlier.constFind(step);
        if (found != earlier.constEnd() && !found->ended)
            files::removeStoppedOutput(found->step.output, false);
    };
    // A step's output that is there already is never replaced: the video's turn ends.
    // So what a stopped step leaves under that name is its own incomplete file: it goes.
    const auto run = [&](const QString &step, const QString &output,
                         const QStringList &arguments) -> QCoro::Task<RunResult> {
        const QString path = paths::join(item.titleFolder, output);
        if (doneBefore(step)) {
            steps->stepDone();
            co_return RunResult{};
        }
        removeUnfinished(step);
        files::refuseExisting(path, QStringLiteral("make \"%1\"").arg(output));
        const qint64 recorded = beginStep(step, path);
        RunResult result;
        try {
            result = co_await runner.runToCompletion(arguments, job);
        } catch (const JobStopped &) {
            files::removeStoppedOutput(path, false); // refused above when something stood there
            record.endStep(recorded, JobOutcome::Stopped);
            throw;
        }
        record.endStep(recorded, result.exitCode == 0 ? JobOutcome::Done : JobOutcome::Failed);
        steps->stepDone();
        co_return result;
    };
    // A failed step's output was not there before it (see above): what is there now it left.
    const auto explainFailure = [&](explain::Tool tool, const RunResult &result, const QString &output) {
        const QString path = paths::join(item.titleFolder, output);
        const QString left = explain::leftBehind({}, path) ? output : QString();
        return explain::forRun({tool, result.exitCode, result.standardError, left}).value_or(QString());
    };

    // A step the earlier session ended is not begun again, nor told as beginning.
    const auto reportStep = [&](const QString &step, const QString &line) {
        if (!doneBefore(step))
            report(line);
    };
    if (files::ensureFolder(item.titleFolder))
        report(QStringLiteral("📁 สร้างโฟลเดอร์: ") + item.title + QStringLiteral(" สำเร็จ"));
    const QString moved = paths::join(item.titleFolder, item.videoName);
    // A resumed video that the earlier session moved (the move recorded as done, or begun
    // and found done: the video is in its title folder and no longer where it was) is
    // never moved twice.
    const bool movedBefore = doneBefore(QStringLiteral("move"))
                             || (earlier.contains(QStringLiteral("move")) && !QFileInfo::exists(video)
                                 && QFileInfo::exists(moved));
    if (!movedBefore) {
        const qint64 recordedMove = beginStep(QStringLiteral("move"), moved);
        try {
            files::moveWithoutReplacing(video, moved, QStringLiteral("move \"%1\"").arg(item.videoName));
        } catch (const Failure &) {
            record.endStep(recordedMove, JobOutcome::Failed);
            throw;
        }
        record.endStep(recordedMove, JobOutcome::Done);
    }
    report(QStringLiteral("🚚 ย้ายไฟล์วิดีโอเข้าโฟลเดอร์เรียบร้อย"));
    reportStep(
        QStringLiteral("thumbnail"),
        QStringLiteral(
            "🖼️ กำลังดึงระบบและสร้าง Thumbnail (อาจใช้เวลา 1-2 นาทีในครั้งแรก)..."));

    const RunResult sheet = co_await run(QStringLiteral("thumbnail"), batch::contactSheetName(item),
                                         batch::contactSheetArguments(item));
    if (sheet.exitCode != 0) {
        throw Failure(QStringLiteral("Exception: VCSI Error: ") + sheet.standardError,
                      explainFailure(explain::Tool::ContactSheet, sheet, batch::contactSheetName(item)));
    }

    reportStep(QStringLiteral("torrent"), QStringLiteral("📦 กำลังสร้างไฟล์ .torrent..."));
    QString pieceLength = QStringLiteral("18");
    if (options.autoPieceSize && !doneBefore(QStringLiteral("torrent"))) {
        const qint64 bytes = torrent::contentSize(paths::join(item.titleFolder, item.videoName));
        const int exponent = commands::automaticPieceExponent(bytes);
        pieceLength = QString::number(exponent);
        report(torrent::automaticPieceLine(exponent, bytes));
    }
    const RunResult made = co_await run(QStringLiteral("torrent"), batch::torrentName(item),
                                        batch::torrentArguments(item, announce, pieceLength, options.source));
    if (made.exitCode != 0) {
        throw Failure(QStringLiteral("Exception: MkTorrent Error: ") + made.standardError,
                      explainFailure(explain::Tool::Torrent, made, batch::torrentName(item)));
    }

    reportStep(QStringLiteral("poster"), QStringLiteral("🎬 กำลังสุ่มดึงภาพ Poster..."));
    const RunResult poster = co_await run(QStringLiteral("poster"), batch::posterName(item),
                                          batch::posterArguments(item));
    if (poster.exitCode != 0) {
        throw Failure(QStringLiteral("Exception: FFmpeg Error: ") + poster.standardError,
                      explainFailure(explain::Tool::Ffmpeg, poster, batch::posterName(item)));
    }

    if (options.withMediaInfo) {
        // The tool prints the report; the program writes it, never over a file that is
        // there (checked before the run, so that none is made in vain, and by the write).
        reportStep(QStringLiteral("mediainfo"), QStringLiteral("📄 กำลังสร้างรายงาน MediaInfo..."));
        const QString name = batch::mediaInfoName(item);
        const QString path = paths::join(item.titleFolder, name);
        const QString action = QStringLiteral("make \"%1\"").arg(name);
        if (doneBefore(QStringLiteral("mediainfo"))) {
            steps->stepDone();
            report(QStringLiteral("✅ เสร็จสิ้นเรื่อง: ") + item.title);
            co_return;
        }
        removeUnfinished(QStringLiteral("mediainfo"));
        files::refuseExisting(path, action);
        const qint64 recorded = beginStep(QStringLiteral("mediainfo"), path);
        RunResult ran;
        try {
            ran = co_await runner.runToCompletion(batch::mediaInfoArguments(item), job);
        } catch (const JobStopped &) {
            record.endStep(recorded, JobOutcome::Stopped); // the program writes the report: nothing of it is there
            throw;
        }
        steps->stepDone();
        const std::optional<QString> text = mediainfo::reportOf(ran, item.videoName);
        if (!text) {
            record.endStep(recorded, JobOutcome::Failed);
            throw Failure(QStringLiteral("Exception: MediaInfo Error: ") + ran.standardError,
                          mediainfo::explanationOf(ran).value_or(QString()));
        }
        try {
            files::writeNewFile(path, text->toUtf8(), action);
        } catch (const Failure &) {
            record.endStep(recorded, JobOutcome::Failed);
            throw;
        }
        record.endStep(recorded, JobOutcome::Done);
    }

    report(QStringLiteral("✅ เสร็จสิ้นเรื่อง: ") + item.title);
    if (self)
        _scrollToBottom();
}

QCoro::Task<> BatchScreenState::_loadInitialData()
{
    return m_announce->loadStored();
}
} // namespace corvalo
