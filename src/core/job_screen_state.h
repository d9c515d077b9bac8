#pragma once

#include "core/jobs/job.h"
#include "core/picking.h"
#include "core/screen_state.h"
#include "core/services.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace corvalo {

// How a screen's job ended, as the screen reports it: stopped by the user, or else with
// the failure it threw when it had one, and what a known rule says of that failure
// ("💡 ..."). A job that ended on its own (a tool that failed included) has neither: its
// steps reported it already, and recorded it on the job.
struct JobResult
{
    bool stopped = false;
    std::optional<QString> failure;
    std::optional<QString> explanation;
};

// A job's body: its steps, each tool run handed the job.
using JobBody = std::function<QCoro::Task<>(Job *job)>;

// A tool screen: the input its pick button chooses (or a drop onto it), the stoppable
// jobs it runs on that input, their progress and the user's stop, and the output the
// last job made, which the screen offers to show in the file manager.
class JobScreenState : public ScreenState
{
    Q_OBJECT
public:
    inline static const QString stoppedLine = QStringLiteral(
        "⏹️ หยุดการทำงานแล้ว (ผู้ใช้สั่งหยุด)");
    // The notice that refuses a job whose output another running job is writing,
    // followed by that job's description.
    inline static const QString claimedNotice = QStringLiteral(
        "⚠️ มีงานที่กำลังทำกับไฟล์นี้อยู่แล้ว: ");
    // The line that tells how a job that did not end well ended: the stop line, or
    // `failurePrefix` followed by the failure. Nothing for a job that ended well.
    static std::optional<QString> endLine(const JobResult &end, const QString &failurePrefix);
    // The same with the failure's explanation, when a rule knows it, as a line of its own.
    static std::optional<QString> endText(const JobResult &end, const QString &failurePrefix);
    // `text` with `explanation`, when there is one, as its last line of its own (a tool's
    // output may end with its line break already).
    static QString withExplanation(QString text, const std::optional<QString> &explanation);

    // A tool screen of `services` that takes its input by `pickRule`; `place` names the
    // screen where its panels' last folder is kept ("converter").
    JobScreenState(const Services &services, QString place, PickRule pickRule, QObject *parent = nullptr);
    // A screen that takes no input of the user's: it works with stand-in services (its
    // panels are cancelled, its notices go nowhere, nothing is remembered), is never
    // busy and takes nothing it is given.
    explicit JobScreenState(QObject *parent = nullptr);
    ~JobScreenState() override;

    const PickRule _pickRule; // what the pick button chooses, and drops with it
    QPointer<Job> _job;       // the running job; null while idle
    JobProgress _progress;
    // What the last job made (a file, or a folder), offered to be shown: set when a job
    // ends well, cleared when the next one starts.
    std::optional<QString> _revealPath;

    // Stops the running job: its container ends and nothing further of it starts.
    void _stop();
    void _setProgress(const JobProgress &progress);
    // Shows the last job's output in the system's file manager.
    void _revealOutput();
    // What a drop of local `paths` would choose, or why it would be refused.
    DropVerdict _weighDrop(const QStringList &paths) const;
    // Takes a drop as the pick button takes its choice; a refused drop (or the part of
    // it that is left out) is told in a notice. True when the drop chose something.
    bool _dropPaths(const QStringList &paths);

protected:
    // The line that tells how a job that ended on its own went: the log's last line or
    // the status text. The job's summary unless its steps set one.
    virtual QString endSummary() const = 0;
    // Shows the fetch of a tool's image that a step of the running job waits for: `line`
    // when it starts (a log line, or the status text), nothing once it is over (a status
    // screen then shows again what it showed before).
    virtual void showFetch(const std::optional<QString> &line) = 0;
    // showFetch() for a screen that tells a fetch in its status text `status`: the fetch's
    // line replaces the text while the fetch lasts, and the text comes back after it.
    void showFetchAsStatus(QString &status, const std::optional<QString> &line);
    // True, after a notice that says why, while the runner takes no new job (the tools
    // are being updated): a start operation calls it before it changes anything.
    bool refusedByRunner();

    // True while the screen's work keeps it from taking another input.
    virtual bool isBusy() const { return false; }
    // Takes what the pick panel or a drop chose: never empty, one path unless the pick
    // rule takes several files.
    virtual void choose(const QStringList &) {}

    // Opens the pick rule's panel in the folder last used on this screen; a choice is
    // remembered and taken by choose(), a cancelled panel changes nothing.
    QCoro::Task<> pick();
    // The folder last used on this screen, while it is still one; where its panels open.
    std::optional<QString> lastFolder() const;
    // Keeps the folder of `path` as the one last used on this screen.
    void rememberFolder(const QString &path);

    // True, after a notice that names the running job, when another running job's claims
    // collide with `claims` (see Claims), or after a notice that names the folder, when
    // the chosen engine of another machine sees none of it (see EngineChoice): the caller
    // then starts nothing. Call it with
    // nothing awaited between it and runJob(), so that no job can slip in between.
    bool refuseClaimed(const Claims &claims) const;

    // Runs `body` as this screen's job, listed with the session's jobs as `description`
    // until it ends and claiming `claims`; `body` hands the job to every tool run and
    // reports its progress on the job (the screen's bar follows it while the screen is
    // there). A step that knows how the job ended records it on the job (Job::end())
    // before it looks whether the screen is still there; here the end is recorded for a
    // stop ("⏹️ ..."), for a failure thrown ("❌ <description>: <failure>", with the
    // failure's explanation, or the rule's for a step that could not run), and for a body
    // that ended without recording (Done, with endSummary() while the screen is there, or
    // the description). Yields how it ended for the screen: stopped only when a stop
    // ended a step (JobStopped), not when it came after the last one had finished. The
    // job runs on when the screen is discarded. It keeps `description`, `body` and
    // `claims` itself for as long as the job runs.
    QCoro::Task<JobResult> runJob(QString description, JobBody body, Claims claims = {});

private:
    // The services of a screen that takes no input; before m_services, which refers to it.
    std::unique_ptr<Services> m_standIns;

protected:
    const Services &m_services;

private:
    const QString m_place;
    JobProgress m_progressBeforeFetch;
    QString m_statusBeforeFetch;
};

} // namespace corvalo
