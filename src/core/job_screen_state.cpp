#include "core/job_screen_state.h"

#include "core/engine/engine_choice.h"

#include "core/jobs/job.h"
#include "core/jobs/session_jobs.h"
#include "core/jobs/explanations.h"
#include "core/tool_job.h"
#include "core/platform/file_panels.h"
#include "core/platform/notices.h"
#include "core/platform/url_opener.h"

namespace corvalo {

JobScreenState::JobScreenState(const Services &services, QString place, PickRule pickRule, QObject *parent)
    : ScreenState(parent)
    , _pickRule(std::move(pickRule))
    , m_services(services)
    , m_place(std::move(place))
{
}

JobScreenState::JobScreenState(QObject *parent)
    : ScreenState(parent)
    , m_standIns(std::make_unique<Services>())
    , m_services(*m_standIns)
{
}

JobScreenState::~JobScreenState() = default;

void JobScreenState::_stop()
{
    if (_job)
        _job->stop();
}

void JobScreenState::_setProgress(const JobProgress &progress)
{
    assign(_progress, progress);
}

void JobScreenState::_revealOutput()
{
    if (_revealPath)
        m_services.urls->reveal(*_revealPath);
}

DropVerdict JobScreenState::_weighDrop(const QStringList &paths) const
{
    return drops::weigh(paths, _pickRule, isBusy());
}

bool JobScreenState::_dropPaths(const QStringList &paths)
{
    const DropVerdict verdict = _weighDrop(paths);
    if (verdict.notice)
        m_services.notices->show(*verdict.notice);
    if (!verdict.accepted())
        return false;
    rememberFolder(verdict.chosen.first());
    choose(verdict.chosen);
    return true;
}

QCoro::Task<> JobScreenState::pick()
{
    QPointer<JobScreenState> self(this);
    FilePanels &panels = *m_services.panels;
    // Named, not temporaries of the co_await: GCC 12 destroys such temporaries twice.
    const std::optional<FileTypeGroup> types = _pickRule.types;
    const std::optional<QString> start = lastFolder();
    QStringList chosen;
    std::optional<QString> one;
    switch (_pickRule.kind) {
    case PickRule::OneFile: one = co_await panels.openFile(types, start); break;
    case PickRule::SeveralFiles: chosen = co_await panels.openFiles(types, start); break;
    case PickRule::Folder: one = co_await panels.chooseFolder(start); break;
    }
    if (one)
        chosen.append(*one);
    if (!self || chosen.isEmpty())
        co_return;
    rememberFolder(chosen.first());
    choose(chosen);
}

std::optional<QString> JobScreenState::lastFolder() const
{
    return places::lastFolder(*m_services.preferences, m_place);
}

void JobScreenState::rememberFolder(const QString &path)
{
    places::remember(m_services.preferences, m_place, path);
}

bool JobScreenState::refuseClaimed(const Claims &claims) const
{
    // On another machine's engine, files under no mapping cannot be reached at all.
    const QString unmapped = m_services.engine->refusal(claims);
    if (!unmapped.isEmpty()) {
        m_services.notices->show(unmapped);
        return true;
    }
    const Job *running = m_services.jobs->claiming(claims);
    if (!running)
        return false;
    m_services.notices->show(claimedNotice + running->description());
    return true;
}

void JobScreenState::showFetchAsStatus(QString &status, const std::optional<QString> &line)
{
    if (line) {
        m_statusBeforeFetch = status;
        update([&] { status = *line; });
    } else {
        update([&] { status = m_statusBeforeFetch; });
    }
}

QCoro::Task<JobResult> JobScreenState::runJob(QString description, JobBody body, Claims claims)
{
    QPointer<JobScreenState> self(this);
    SessionJobs &jobs = *m_services.jobs;
    // A job whose start awaited something (a question, a store) may find new jobs
    // refused by then: it ends as a failure that says why.
    const QString refusal = jobs.refusal();
    const QPointer<Job> job = jobs.begin(description, claims, m_place);
    update([&] {
        _job = job;
        _progress = {};
        _revealPath.reset();
    });
    // The bar follows the job while the screen is there.
    connect(job, &Job::progressChanged, this, [this, job] {
        if (job && _job == job)
            _setProgress(job->progress());
    });
    // A fetch of a tool's image is a step of the job: its line, and its progress on the
    // bar; once it is over the bar shows what it showed before.
    connect(job, &Job::fetchStarted, this, [this](const QString &, const QString &line) {
        m_progressBeforeFetch = _progress;
        showFetch(line);
    });
    connect(job, &Job::fetchProgressed, this, [this](const progress::Reading &reading) {
        _setProgress({reading.percent, reading.secondsLeft, _progress.position});
    });
    connect(job, &Job::fetchEnded, this, [this] {
        showFetch(std::nullopt);
        _setProgress(m_progressBeforeFetch);
    });
    JobResult result;
    std::optional<Failure> failure;
    if (!refusal.isEmpty()) {
        failure.emplace(refusal);
    } else {
        QCoro::Task<> steps = body(job);
        try {
            failure = co_await failureOf(std::move(steps));
        } catch (const JobStopped &) {
            result.stopped = true;
        }
    }
    if (failure) {
        result.failure = failure->description();
        result.explanation = failure->explanation().isEmpty() ? explain::forStartFailure(*result.failure)
                                                              : std::optional<QString>(failure->explanation());
    }
    if (job) {
        if (result.stopped)
            job->end({JobOutcome::Stopped, stoppedLine, {}});
        else if (failure)
            job->end({JobOutcome::Failed, QStringLiteral("❌ ") + description + QStringLiteral(": ") + *result.failure,
                      result.explanation.value_or(QString())});
        else if (!job->ending())
            job->end({JobOutcome::Done, self ? self->endSummary() : description, {}});
        // What the screen offers to show is what the jobs list offers too.
        if (job->ending()->outcome == JobOutcome::Done && !job->output() && self && _revealPath)
            job->setOutput(*_revealPath);
    }
    jobs.end(job);
    if (self) {
        update([&] {
            _job = nullptr;
            _progress = {};
        });
    }
    co_return result;
}

bool JobScreenState::refusedByRunner()
{
    const QString refusal = m_services.jobs->refusal();
    if (refusal.isEmpty())
        return false;
    m_services.notices->show(refusal);
    return true;
}

std::optional<QString> JobScreenState::endLine(const JobResult &end, const QString &failurePrefix)
{
    if (end.stopped)
        return stoppedLine;
    if (end.failure)
        return failurePrefix + *end.failure;
    return std::nullopt;
}

std::optional<QString> JobScreenState::endText(const JobResult &end, const QString &failurePrefix)
{
    const std::optional<QString> line = endLine(end, failurePrefix);
    if (!line || end.stopped)
        return line;
    return withExplanation(*line, end.explanation);
}

QString JobScreenState::withExplanation(QString text, const std::optional<QString> &explanation)
{
    if (!explanation)
        return text;
    if (!text.endsWith(u'\n'))
        text += u'\n';
    return text + *explanation;
}

} // namespace corvalo
