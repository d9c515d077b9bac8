#pragma once

#include "core/failure.h"
#include "core/jobs/container_user.h"
#include "core/jobs/job.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

namespace corvalo {

// What a container run to completion hands back.
struct RunResult
{
    int exitCode = 0;
    QString standardOutput;
    QString standardError;
};

// The PATH handed to every `docker` child: the program's own PATH (empty when unset)
// followed by the folders where container engines put their client on a Mac.
// Read afresh from the environment on every call.
QString toolSearchPath();

// Runs the `docker` client as a child process, without a shell: every argument is
// handed over as one item. The child gets the program's environment with PATH set to
// the search path and inherits the program's working folder.
//
// The runner owns its processes; a process outlives the screen that started it and is
// deleted once it has ended. Standard output and standard error are decoded as UTF-8
// by one stateful decoder each, so a letter split across two reads arrives whole.
class ContainerRunner : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const QString &chunk)>;
    using SearchPath = std::function<QString()>;

    // `searchPath` is asked once at the start of every run; tests replace it.
    explicit ContainerRunner(SearchPath searchPath = toolSearchPath, QObject *parent = nullptr);

    // Streams each decoded chunk to the handlers as it arrives and yields the exit
    // code. Every chunk is delivered before the exit code is yielded. Throws
    // Failure, without calling a handler, when `docker` cannot be started.
    //
    // A run for a `job` ends when the job is stopped: the `docker` client gets SIGTERM,
    // which an attached `docker run` forwards to the container (and `--rm` then removes
    // it). A `docker run` of a job is named ("--name corvalo-<uuid>" after "run"), so
    // that a container still there a moment later is killed by name, and one that was
    // created but never started is removed. Once the client has ended and the container
    // is gone, the run throws JobStopped, unless the client ended with 0: then the tool
    // finished before the stop reached it, and the run yields as one not stopped. A job
    // stopped before the run throws JobStopped without starting anything.
    QCoro::Task<int> startStreaming(QStringList arguments, Handler onStandardOutput, Handler onStandardError,
                                    Job *job = nullptr);

    // Collects both streams to their ends. Throws like startStreaming.
    QCoro::Task<RunResult> runToCompletion(QStringList arguments, Job *job = nullptr);

    // Registers a job the user started, writing `claims` (see Job::claims()); it stays
    // listed as running until endJob(). While Refusal::AllStopped holds, a new job is
    // stopped from the start: its first run throws JobStopped and nothing of it starts.
    Job *beginJob(QString description, const QStringList &claims = {});
    // The job is over: it moves to the ended jobs, the oldest of which goes once there
    // are more than endedKept.
    // Makes sure the engine has `image` before a container of `job` runs it: the first
    // time in this program session the engine is asked ("docker image inspect"); an image
    // it does not have is fetched as a step of the job, told through the job's fetch
    // signals and stoppable like a tool run. Throws Failure, saying why, when the fetch
    // fails, and JobStopped when the job was stopped. Later calls for an image found or
    // fetched cost nothing. Runs of a job call it by themselves for the image they run;
    // a job calls it first where it changes files before its first run.
    QCoro::Task<> ensureImage(QString image, Job *job);

    // Why new jobs are refused. Each reason is set and cleared on its own, and several
    // may hold at once: clearing one never reopens the runner while another holds.
    enum class Refusal {
        // The tools are being updated: a new job is refused with the update's notice
        // (refusal()) before anything of it begins.
        ToolsUpdating,
        // Every job was stopped for a quit or a sign-out (stopAll()): a job begun from
        // now on is stopped from the start (see beginJob()), until the reason is cleared
        // for the session that goes on or the next one.
        AllStopped,
    };
    // Refuses new jobs for `reason`, telling them `notice` where there is one.
    void refuseJobs(Refusal reason, const QString &notice = {});
    // Clears `reason`; the others that hold stay.
    void acceptJobs(Refusal reason);
    bool refuses(Refusal reason) const { return m_refusals.contains(reason); }
    // The notice a new job is refused with; empty while none is to be told (jobs may
    // start, or are stopped from the start without a notice).
    QString refusal() const;
    void endJob(Job *job);
    // The jobs running now, oldest first.
    QList<Job *> jobs() const;
    // The last endedKept jobs that ended in this program session, oldest first.
    QList<Job *> endedJobs() const;
    static constexpr int endedKept = 20;
    // The running job that claims one of `paths` (see Job::claims()), or null.
    Job *jobClaiming(const QStringList &paths) const;

    // Stops every job, refuses every job begun from now on (Refusal::AllStopped, until
    // acceptJobs() clears it), and waits until every `docker` client has ended, at most
    // stopAllMilliseconds.
    QCoro::Task<> stopAll();

    // How long a stopped tool has to end after SIGTERM before its container is removed,
    // and how long the client has before it is killed.
    static constexpr int stopPoliteMilliseconds = 2000;
    static constexpr int stopGraceMilliseconds = 10000;
    // How long a clean-up client (`docker kill`, `docker rm -f`) has before it is killed:
    // a hung engine never holds up a stop, a quit or a sign-out.
    static constexpr int cleanUpMilliseconds = 3000;
    // How long `docker rm -f` has: podman's first stops the container with its 10 s stop
    // timeout (a container whose "kill" did not get through is removed only then).
    static constexpr int removeMilliseconds = 12000;
    // The longest stopAll() waits: a client that ignores its SIGKILL does not keep the
    // window open.
    static constexpr int stopAllMilliseconds = stopGraceMilliseconds + cleanUpMilliseconds + removeMilliseconds + 2000;

    // Kills the named container, when it still runs, without waiting.
    void killContainer(const QString &name);

    // The absolute path of `docker` along `searchPath`, or empty when there is none.
    static QString resolveDocker(const QString &searchPath);

    // How many child processes are running now.
    int runningCount() const;

    // The host account whose files the containers must make (see hostUserToMatch(), the
    // default). On an engine whose containers run as the host's root, every `docker run`
    // then runs as that account (commands::runAs(), right after "run" and the name); the
    // runner asks `docker info` once to tell, unless learnEngine() told it. Without an
    // account to match nothing is asked or added.
    void setHostUser(std::optional<HostUser> user);
    // What `docker info` printed, from a caller that asked it anyway (the start-up check).
    void learnEngine(const QString &engineInfo);

Q_SIGNALS:
    // A job began or ended.
    void jobsChanged();
    // A job ended, just before it goes: its summary and elapsed time are final.
    void jobEnded(corvalo::Job *job);

private:
    // Runs a clean-up command, its client killed after `milliseconds`; what it says and
    // whether it could start do not matter.
    QCoro::Task<> runBounded(QStringList arguments, int milliseconds = cleanUpMilliseconds);
    QCoro::Task<> killContainerOf(QString name);
    // Adds the options that run a `docker run` as the host account, where they are needed.
    QCoro::Task<QStringList> runAsHostUser(QStringList arguments, int position);
    // After the client of a stopped run ended: kills its container when it still runs,
    // and removes it when it is still there (one created but never started).
    QCoro::Task<> cleanUpAfterStop(QString name);

    QCoro::Task<> ensureImageOf(const QStringList &arguments, Job *job);

    SearchPath m_searchPath;
    QList<QPointer<Job>> m_jobs;
    QList<QPointer<Job>> m_ended;
    QSet<QString> m_imagesPresent;
    // The reasons that hold now, each with its notice (empty where none is told).
    QMap<Refusal, QString> m_refusals;
    std::optional<HostUser> m_hostUser = hostUserToMatch();
    // Whether the engine's containers run as the host's root: unknown until asked, and
    // asked again while the engine did not answer.
    std::optional<std::optional<bool>> m_runsAsHostRoot;
};

} // namespace corvalo
