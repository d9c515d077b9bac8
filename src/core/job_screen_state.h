#pragma once

#include "core/screen_state.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace corvalo {

class ContainerRunner;
class Job;

// How far the running job is, as its bar shows it: a percentage when the tool reports
// one (else the bar is busy), the seconds left when known, and the queue position
// ("[2/5]") when the job works through several items.
struct JobProgress
{
    std::optional<double> percent;
    std::optional<double> secondsLeft;
    QString position;

    bool operator==(const JobProgress &other) const = default;
};

// How a job ended: stopped by the user, or else with its failure when it had one.
struct JobEnd
{
    bool stopped = false;
    std::optional<QString> failure;
};

// A job's body: its steps, each tool run handed the job.
using JobBody = std::function<QCoro::Task<>(Job *job)>;

// A screen that runs stoppable tool jobs: the running job, its progress, and the
// user's stop.
class JobScreenState : public ScreenState
{
    Q_OBJECT
public:
    inline static const QString stoppedLine = QStringLiteral(
        "⏹️ หยุดการทำงานแล้ว (ผู้ใช้สั่งหยุด)");

    using ScreenState::ScreenState;

    QPointer<Job> _job; // the running job; null while idle
    JobProgress _progress;

    // Stops the running job: its container ends and nothing further of it starts.
    void _stop();
    void _setProgress(const JobProgress &progress);

protected:
    // The line that tells how a job that ended on its own went: the log's last line or
    // the status text. The job's summary unless its steps set one.
    virtual QString endSummary() const = 0;

    // Runs `body` as this screen's job, listed by the runner as `description` until it
    // ends; `body` hands the job to every tool run and sets the job's summary when it
    // ends on its own (a failure thrown or a stop gets a summary here). Yields how it
    // ended. The job runs on when the screen is discarded.
    // The caller keeps `description` and `body` alive while it awaits the job.
    QCoro::Task<JobEnd> runJob(ContainerRunner &runner, const QString &description, const JobBody &body);
};

} // namespace corvalo
