#pragma once

#include "core/failure.h"
#include "core/jobs/job.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QCoroTask>

#include <functional>
#include <optional>

namespace corvalo {

// What a container run to completion hands back.
struct RunResult
{
    int exitCode = 0;
    QString standardOutput;
    QString standardError;
    // The run had a time limit and the client did not end within it (it was ended).
    bool timedOut = false;
};

// The PATH handed to every `docker` child: the program's own PATH (empty when unset)
// followed by the folders where container engines put their client on a Mac.
// Read afresh from the environment on every call.
QString toolSearchPath();

// Starts, streams and stops `docker` clients, and nothing else: the jobs of the session,
// the tool images and the container's user live in rooms of their own (session_jobs.h,
// tool_images.h, container_user.h), which use the runner.
//
// Every argument is handed over as one item, without a shell. The child gets the
// program's environment with PATH set to the search path and inherits the program's
// working folder. The runner owns its processes; a process outlives the screen that
// started it and is deleted once it has ended. Standard output and standard error are
// decoded as UTF-8 by one stateful decoder each, so a letter split across two reads
// arrives whole.
class ContainerRunner : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const QString &chunk)>;
    using SearchPath = std::function<QString()>;
    // A step a `docker run` of a job goes through before it starts: it may make sure of
    // something the container needs (its image), add options (the container's user),
    // throw to end the run (Failure, JobStopped). Yields the argument list to go on with.
    using Preparation = std::function<QCoro::Task<QStringList>(QStringList arguments, Job *job)>;

    // `searchPath` is asked once at the start of every run; tests replace it.
    explicit ContainerRunner(SearchPath searchPath = toolSearchPath, QObject *parent = nullptr);

    // Adds a preparation, kept while `owner` exists; preparations run in the order added.
    void addPreparation(QObject *owner, Preparation preparation);

    // Streams each decoded chunk to the handlers as it arrives and yields the exit
    // code. Every chunk is delivered before the exit code is yielded. Throws
    // Failure, without calling a handler, when `docker` cannot be started.
    //
    // A run for a `job` ends when the job is stopped: the `docker` client gets SIGTERM,
    // which an attached `docker run` forwards to the container (and `--rm` then removes
    // it). A `docker run` of a job is named ("--name corvalo-<account key>-<uuid>" after
    // "run", see container_names.h), so
    // that a container still there a moment later is killed by name, and one that was
    // created but never started is removed. Any other command of a stopped job (an
    // engine query, a pull) has its client killed when it has not ended
    // cleanUpMilliseconds after the signal. Once the client has ended and the container
    // is gone, the run throws JobStopped, unless the client ended with 0: then the tool
    // finished before the stop reached it, and the run yields as one not stopped. A job
    // stopped before the run throws JobStopped without starting anything.
    QCoro::Task<int> startStreaming(QStringList arguments, Handler onStandardOutput, Handler onStandardError,
                                    Job *job = nullptr);

    // Collects both streams to their ends. Throws like startStreaming. With a
    // `limitMilliseconds` above 0, a client that has not ended by then is ended (SIGTERM,
    // then SIGKILL after cleanUpMilliseconds) and the result says it timed out.
    QCoro::Task<RunResult> runToCompletion(QStringList arguments, Job *job = nullptr, int limitMilliseconds = 0);
    // As runToCompletion() without a job, and without the preparations: the program's own
    // questions to the engine in a container of their own (which folder a mapping
    // reaches, who owns it) run exactly as given.
    QCoro::Task<RunResult> runAsGiven(QStringList arguments, int limitMilliseconds);

    // How long a stopped tool has to end after SIGTERM before its container is killed,
    // and how long its client has before it is killed.
    static constexpr int stopPoliteMilliseconds = 2000;
    static constexpr int stopGraceMilliseconds = 10000;
    // How long a clean-up client (`docker kill`, `docker rm -f`) has before it is killed,
    // and how long a stopped engine query or pull has after its SIGTERM: a hung engine
    // never holds up a stop, a quit or a sign-out.
    static constexpr int cleanUpMilliseconds = 3000;
    // How long `docker rm -f` has: podman's first stops the container with its 10 s stop
    // timeout (a container whose "kill" did not get through is removed only then).
    static constexpr int removeMilliseconds = 12000;
    // The longest a run with its stop's clean-up takes after the stop.
    static constexpr int stopAllMilliseconds = stopGraceMilliseconds + cleanUpMilliseconds + removeMilliseconds + 2000;

    // An option of the runner's own among the options of a job's `docker run`
    // ("--corvalo-copy-into" "HOST:CONTAINER"), never handed to the client: the run is
    // then made in three steps, `docker create` with the other arguments, `docker cp
    // HOST/. NAME:CONTAINER` for each such option, and `docker start --attach NAME`, so
    // that files for the container alone (a cookies copy, a proxy's password) reach an
    // engine of another machine without a mount and without a command line. A container
    // made and not filled is removed; the start is stopped as a run is. Each of the first
    // two steps has stageMilliseconds.
    inline static const QString copyIntoOption = QStringLiteral("--corvalo-copy-into");
    static constexpr int stageMilliseconds = 120000;

    // Kills the named container, when it still runs, without waiting.
    void killContainer(const QString &name);

    // The key in the names of this account's containers (containers::accountKey(), read
    // at its first use); tests set one of their own, so as never to touch the containers
    // of the account's other programs on a shared engine.
    QString accountKey();
    void setAccountKey(QString key);

    // Stops the containers a killed copy of the program left: this account's containers
    // ("docker ps -a", bounded by listMilliseconds) that no run of this runner owns are
    // killed and removed ("docker kill", then "docker rm -f", each bounded as the
    // clean-up after a stop). Yields the names it stopped; an engine that does not
    // answer the listing leaves everything as it is. Emits leftContainersStopped() when
    // done, whatever was found.
    QCoro::Task<QStringList> stopLeftContainers();
    static constexpr int listMilliseconds = 10000;
    // Whether stopLeftContainers() has finished once in this program session: what
    // would resume earlier work waits for it.
    bool hasStoppedLeftContainers() const { return m_leftStopped; }

    // The Docker context every `docker` child talks to (DOCKER_CONTEXT in its
    // environment, the user's DOCKER_HOST left out); empty, as at first, for the client's
    // own choice: the engine of this computer, as the user's command line reaches it.
    // `remote`: the context's engine is another machine's, whose files are not this
    // computer's (see EngineChoice).
    void setContext(QString context, bool remote = true)
    {
        m_context = std::move(context);
        m_remote = remote && !m_context.isEmpty();
    }
    const QString &context() const { return m_context; }
    bool isRemote() const { return m_remote; }

    // The absolute path of `docker` along `searchPath`, or empty when there is none.
    static QString resolveDocker(const QString &searchPath);

    // How many child processes are running now, clean-up clients included.
    int runningCount() const;
    // How many runs have not finished, the clean-up after a stop included.
    int activeRuns() const { return m_activeRuns; }

Q_SIGNALS:
    // The last unfinished run finished (activeRuns() fell to 0).
    void allRunsFinished();
    // stopLeftContainers() finished; `names` are the containers it stopped.
    void leftContainersStopped(const QStringList &names);

private:
    struct Ended
    {
        int exitCode = 0;
        bool timedOut = false;
    };
    // The one launch routine of both kinds of run.
    QCoro::Task<Ended> run(QStringList arguments, Handler onStandardOutput, Handler onStandardError, Job *job,
                           int limitMilliseconds, bool prepared);
    QCoro::Task<RunResult> collect(QStringList arguments, Job *job, int limitMilliseconds, bool prepared);
    struct CopyInto
    {
        QString hostFolder;
        QString containerFolder;
    };
    // The copyIntoOption pairs of `arguments`, taken out of them.
    static QList<CopyInto> takeCopies(QStringList &arguments);
    // Creates the container `name` of a run and copies the folders into it; nothing when
    // it may start, else how the step that failed ended.
    QCoro::Task<std::optional<Ended>> stage(QStringList arguments, QList<CopyInto> copies, QString name,
                                            Handler onStandardError, QPointer<Job> guard);
    QCoro::Task<QStringList> prepare(QStringList arguments, Job *job);
    // Runs a clean-up command, its client killed after `milliseconds`; what it says and
    // whether it could start do not matter.
    QCoro::Task<> runBounded(QStringList arguments, int milliseconds = cleanUpMilliseconds);
    QCoro::Task<> killContainerOf(QString name);
    // Kills the named containers and then removes them, each command bounded.
    QCoro::Task<> removeContainers(QStringList names);
    // After the client of a stopped run ended: kills its container when it still runs,
    // and removes it when it is still there (one created but never started).
    QCoro::Task<> cleanUpAfterStop(QString name);
    void runFinished();

    struct PreparationOf
    {
        QPointer<QObject> owner;
        Preparation preparation;
    };
    SearchPath m_searchPath;
    QList<PreparationOf> m_preparations;
    int m_activeRuns = 0;
    QString m_accountKey;
    QString m_context;
    bool m_remote = false;
    // The names of the containers of this runner's runs that have not finished.
    QSet<QString> m_ownNames;
    bool m_leftStopped = false;
};

} // namespace corvalo
