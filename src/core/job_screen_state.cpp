#include "core/job_screen_state.h"

#include "core/jobs/container_runner.h"
#include "core/jobs/tool_job.h"

namespace corvalo {

void JobScreenState::_stop()
{
    if (_job)
        _job->stop();
}

void JobScreenState::_setProgress(const JobProgress &progress)
{
    assign(_progress, progress);
}

QCoro::Task<JobEnd> JobScreenState::runJob(ContainerRunner &runner, const QString &description, const JobBody &body)
{
    QPointer<JobScreenState> self(this);
    const QPointer<Job> job = runner.beginJob(description);
    update([&] {
        _job = job;
        _progress = {};
    });
    JobEnd end;
    QCoro::Task<> steps = body(job);
    end.failure = co_await failureOf(std::move(steps));
    end.stopped = job && job->isStopRequested();
    if (end.stopped)
        end.failure.reset();
    if (job && end.stopped)
        job->setSummary(stoppedLine);
    else if (job && end.failure)
        job->setSummary(QStringLiteral("❌ ") + description + QStringLiteral(": ") + *end.failure);
    else if (job && job->summary().isEmpty())
        job->setSummary(self ? self->endSummary() : description);
    runner.endJob(job);
    if (self) {
        update([&] {
            _job = nullptr;
            _progress = {};
        });
    }
    co_return end;
}

} // namespace corvalo
