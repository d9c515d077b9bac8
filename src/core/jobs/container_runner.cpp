#include "core/jobs/container_runner.h"

#include "core/jobs/image_fetch.h"
#include "core/commands/docker.h"

#include <QCoroProcess>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>

namespace corvalo {

QString toolSearchPath()
{
    return qEnvironmentVariable("PATH")
           + QStringLiteral(":/usr/local/bin:/opt/homebrew/bin:~/.orbstack/bin:/bin:/usr/bin");
}

ContainerRunner::ContainerRunner(SearchPath searchPath, QObject *parent)
    : QObject(parent)
    , m_searchPath(std::move(searchPath))
{
}

QString ContainerRunner::resolveDocker(const QString &searchPath)
{
    QStringList folders;
    for (const QString &folder : searchPath.split(u':')) {
        // An empty entry would mean the working folder, which the program never uses
        // to find its tools.
        if (folder.isEmpty())
            continue;
        // A path search never expands "~" by itself; the engine's own folder
        // (~/.orbstack/bin) is the user's home folder's.
        if (folder.startsWith(QStringLiteral("~/")))
            folders.append(QDir::homePath() + folder.mid(1));
        else
            folders.append(folder);
    }
    return folders.isEmpty() ? QString() : QStandardPaths::findExecutable(QStringLiteral("docker"), folders);
}

int ContainerRunner::runningCount() const
{
    int count = 0;
    for (const QProcess *process : findChildren<QProcess *>(Qt::FindDirectChildrenOnly))
        count += process->state() != QProcess::NotRunning;
    return count;
}

namespace {

// One stream of the child: reads what arrived and decodes it statefully.
struct StreamReader
{
    QProcess::ProcessChannel channel;
    QStringDecoder decoder{QStringDecoder::Utf8};

    QString read(QProcess &process)
    {
        process.setReadChannel(channel);
        return decoder.decode(process.readAll());
    }
    QString finish() { return decoder.decode(QByteArrayView()); }
};

// Starts `docker` with the arguments; the process belongs to the runner and deletes
// itself once it has ended. Throws Failure when it cannot be started.
QProcess *startDocker(ContainerRunner *runner, const QString &searchPath, const QStringList &arguments)
{
    const QString program = ContainerRunner::resolveDocker(searchPath);
    if (program.isEmpty())
        throw Failure(QStringLiteral("docker: command not found in PATH (%1)").arg(searchPath));

    auto *process = new QProcess(runner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), searchPath);
    process->setProcessEnvironment(environment);
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());

    // Starting is a fork and exec: it reports at once whether the program ran.
    process->start();
    if (!process->waitForStarted(-1)) {
        const QString description = QStringLiteral("%1: %2").arg(program, process->errorString());
        process->deleteLater();
        throw Failure(description);
    }
    return process;
}

// Deletes an ended process once the caller has read everything from it.
struct LaterDeleter
{
    void operator()(QProcess *process) const { process->deleteLater(); }
};
using ProcessHandle = std::unique_ptr<QProcess, LaterDeleter>;

int exitCodeOf(const QProcess &process)
{
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// A container of a job is run under a name of the program's own, so that a stop can
// reach the container itself: "docker run --name corvalo-<uuid> ...". Runs without a
// job, and commands other than "run", are handed over unchanged.
QString nameContainer(QStringList &arguments, Job *job)
{
    if (!job || arguments.value(0) != QLatin1String("run"))
        return {};
    const QString name = QStringLiteral("corvalo-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    arguments.insert(1, QStringLiteral("--name"));
    arguments.insert(2, name);
    return name;
}

// Ends the run of a stopped job: SIGTERM to the client first, which an attached
// `docker run` forwards to the container, so that the tool ends as it would at a
// Ctrl+C. A tool that does not end then (one blocked in a read, or a client that got the
// signal before it began forwarding) has its container killed by name; a client still
// there after the grace time is killed itself.
void endWhenStopped(ContainerRunner *runner, Job *job, QProcess *process, QObject *context, const QString &name)
{
    if (!job)
        return;
    // Timers of the process's own: they go with it, so a client that ended in time
    // leaves nothing to wake the program later.
    auto after = [process](int milliseconds, std::function<void()> then) {
        auto *timer = new QTimer(process);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, process, std::move(then));
        timer->start(milliseconds);
    };
    auto stop = [runner, process, name, after] {
        if (process->state() == QProcess::NotRunning)
            return;
        process->terminate();
        if (!name.isEmpty()) {
            after(ContainerRunner::stopPoliteMilliseconds, [runner, process, name] {
                if (process->state() != QProcess::NotRunning)
                    runner->killContainer(name);
            });
        }
        after(ContainerRunner::stopGraceMilliseconds, [process] {
            if (process->state() != QProcess::NotRunning)
                process->kill();
        });
    };
    QObject::connect(job, &Job::stopRequested, context, stop);
}

void throwIfStopped(const QPointer<Job> &job)
{
    if (job)
        job->throwIfStopped();
}

// A stop counts when it reached the tool: a client that ended with 0 ran its tool to the
// end before the stop arrived (or was only removing the finished container), and what
// the tool made is whole. Every tool the program runs ends otherwise than with 0 when a
// signal ends it.
bool stopReachedTheTool(const QPointer<Job> &job, const QProcess &process)
{
    return job && job->isStopRequested() && exitCodeOf(process) != 0;
}

bool stopWasRequested(const QPointer<Job> &job)
{
    return job && job->isStopRequested();
}

} // namespace

QCoro::Task<int> ContainerRunner::startStreaming(QStringList arguments, Handler onStandardOutput,
                                                 Handler onStandardError, Job *job)
{
    const QPointer<Job> guard(job);
    throwIfStopped(guard);
    co_await ensureImageOf(arguments, job);
    throwIfStopped(guard);
    const QString name = nameContainer(arguments, job);
    arguments = co_await runAsHostUser(std::move(arguments), name.isEmpty() ? 1 : 3);
    throwIfStopped(guard);
    ProcessHandle handle(startDocker(this, m_searchPath(), arguments));
    QProcess *process = handle.get();

    auto out = std::make_shared<StreamReader>(StreamReader{QProcess::StandardOutput});
    auto err = std::make_shared<StreamReader>(StreamReader{QProcess::StandardError});
    auto deliver = [process](StreamReader &reader, const Handler &handler) {
        const QString chunk = reader.read(*process);
        if (!chunk.isEmpty() && handler)
            handler(chunk);
    };
    auto context = std::make_unique<QObject>();
    endWhenStopped(this, job, process, context.get(), name);
    connect(process, &QProcess::readyReadStandardOutput, context.get(), [=] { deliver(*out, onStandardOutput); });
    connect(process, &QProcess::readyReadStandardError, context.get(), [=] { deliver(*err, onStandardError); });
    // Bytes that arrived before the handlers were connected.
    deliver(*out, onStandardOutput);
    deliver(*err, onStandardError);

    if (process->state() != QProcess::NotRunning)
        co_await qCoro(process).waitForFinished(-1);

    // Whatever is still buffered, including a letter cut off at the very end.
    deliver(*out, onStandardOutput);
    deliver(*err, onStandardError);
    const QString outRest = out->finish();
    if (!outRest.isEmpty() && onStandardOutput)
        onStandardOutput(outRest);
    const QString errRest = err->finish();
    if (!errRest.isEmpty() && onStandardError)
        onStandardError(errRest);
    const int exitCode = exitCodeOf(*process);
    const bool stopped = stopReachedTheTool(guard, *process);
    if (stopWasRequested(guard))
        co_await cleanUpAfterStop(name);
    if (stopped)
        throw JobStopped();
    co_return exitCode;
}

QCoro::Task<RunResult> ContainerRunner::runToCompletion(QStringList arguments, Job *job)
{
    const QPointer<Job> guard(job);
    throwIfStopped(guard);
    co_await ensureImageOf(arguments, job);
    throwIfStopped(guard);
    const QString name = nameContainer(arguments, job);
    arguments = co_await runAsHostUser(std::move(arguments), name.isEmpty() ? 1 : 3);
    throwIfStopped(guard);
    ProcessHandle handle(startDocker(this, m_searchPath(), arguments));
    QProcess *process = handle.get();
    auto context = std::make_unique<QObject>();
    endWhenStopped(this, job, process, context.get(), name);
    if (process->state() != QProcess::NotRunning)
        co_await qCoro(process).waitForFinished(-1);
    const bool stopped = stopReachedTheTool(guard, *process);
    if (stopWasRequested(guard))
        co_await cleanUpAfterStop(name);
    if (stopped)
        throw JobStopped();

    RunResult result;
    result.exitCode = exitCodeOf(*process);
    result.standardOutput = QString::fromUtf8(process->readAllStandardOutput());
    result.standardError = QString::fromUtf8(process->readAllStandardError());
    co_return result;
}

QCoro::Task<> ContainerRunner::ensureImageOf(const QStringList &arguments, Job *job)
{
    // Only the containers of a job: a run without one (the engine's own commands) is
    // nothing the user waits for.
    if (!job)
        co_return;
    if (const std::optional<QString> image = fetch::imageOfRun(arguments))
        co_await ensureImage(*image, job);
}

QCoro::Task<> ContainerRunner::ensureImage(QString image, Job *job)
{
    if (m_imagesPresent.contains(image))
        co_return;
    QPointer<ContainerRunner> self(this);
    const QPointer<Job> guard(job);
    throwIfStopped(guard);
    fetch::Presence presence = fetch::Presence::Unknown;
    try {
        presence = co_await fetch::check(*this, image);
    } catch (const Failure &) {
        // No client to ask: the run itself fails the same way, where the job expects it.
    }
    if (!self)
        co_return;
    throwIfStopped(guard);
    // An engine that did not say either way is asked again by the next job; the run goes
    // on and fails as it would have.
    if (presence == fetch::Presence::Unknown)
        co_return;
    if (presence == fetch::Presence::Absent) {
        if (guard) {
            Q_EMIT guard->fetchStarted(image, fetch::fetchingLine(image));
            Q_EMIT guard->fetchProgressed(progress::Reading{});
        }
        const std::function<void(const progress::Reading &)> onProgress = [guard](const progress::Reading &reading) {
            if (guard)
                Q_EMIT guard->fetchProgressed(reading);
        };
        try {
            co_await fetch::pull(*this, image, job, onProgress);
        } catch (...) {
            if (guard)
                Q_EMIT guard->fetchEnded();
            throw;
        }
        if (guard)
            Q_EMIT guard->fetchEnded();
        if (!self)
            co_return;
    }
    m_imagesPresent.insert(image);
}

void ContainerRunner::setHostUser(std::optional<HostUser> user)
{
    m_hostUser = user;
}

void ContainerRunner::learnEngine(const QString &engineInfo)
{
    m_runsAsHostRoot = containersRunAsHostRoot(engineInfo);
}

QCoro::Task<QStringList> ContainerRunner::runAsHostUser(QStringList arguments, int position)
{
    if (!m_hostUser || arguments.value(0) != QLatin1String("run"))
        co_return arguments;
    const HostUser user = *m_hostUser;
    if (!m_runsAsHostRoot) {
        // Asked once per program session; the run's own start reports an engine that
        // cannot be reached, so a failed question only means asking again next time.
        try {
            const QStringList info = commands::engineInfo();
            const RunResult result = co_await runToCompletion(info);
            if (result.exitCode == 0)
                m_runsAsHostRoot = containersRunAsHostRoot(result.standardOutput);
        } catch (const Failure &) {
        }
    }
    if (m_runsAsHostRoot && m_runsAsHostRoot->value_or(false)) {
        const QStringList options = commands::runAs(user.uid, user.gid);
        for (int i = 0; i < options.size(); ++i)
            arguments.insert(position + i, options.at(i));
    }
    co_return arguments;
}

void ContainerRunner::killContainer(const QString &name)
{
    killContainerOf(name);
}

QCoro::Task<> ContainerRunner::runBounded(QStringList arguments, int milliseconds)
{
    QProcess *process = nullptr;
    try {
        process = startDocker(this, m_searchPath(), arguments);
    } catch (const Failure &) {
        co_return;
    }
    ProcessHandle handle(process);
    // The timer goes with the process: a client that ended in time leaves nothing behind.
    auto *bound = new QTimer(process);
    bound->setSingleShot(true);
    connect(bound, &QTimer::timeout, process, [process] {
        if (process->state() != QProcess::NotRunning)
            process->kill();
    });
    bound->start(milliseconds);
    if (process->state() != QProcess::NotRunning)
        co_await qCoro(process).waitForFinished(-1);
}

QCoro::Task<> ContainerRunner::killContainerOf(QString name)
{
    // The client of a stopped run has ended, or does not end; its container may not have
    // (a client that got the signal before it forwarded signals leaves it running).
    // Killing a container that is gone already, or never started, fails harmlessly.
    // "kill" ends it at once on every engine ("rm -f" waits for a stop timeout on
    // some); "--rm" of the run then removes it.
    if (name.isEmpty())
        co_return;
    const QStringList arguments{QStringLiteral("kill"), name};
    co_await runBounded(arguments);
}

QCoro::Task<> ContainerRunner::cleanUpAfterStop(QString name)
{
    if (name.isEmpty())
        co_return;
    QPointer<ContainerRunner> self(this);
    co_await killContainerOf(name);
    if (!self)
        co_return;
    // A client stopped while the engine fetched the image or created the container
    // leaves a container that was created but never started: "kill" refuses it on every
    // engine, and "--rm" never removes it. Removing it by name leaves nothing of the run.
    const QStringList arguments{QStringLiteral("rm"), QStringLiteral("-f"), name};
    co_await runBounded(arguments, removeMilliseconds);
}

Job *ContainerRunner::beginJob(QString description, const QStringList &claims)
{
    auto *job = new Job(std::move(description), this);
    job->setClaims(claims);
    if (refuses(Refusal::AllStopped))
        job->stop();
    m_jobs.append(job);
    Q_EMIT jobsChanged();
    return job;
}

void ContainerRunner::refuseJobs(Refusal reason, const QString &notice)
{
    m_refusals.insert(reason, notice);
}

void ContainerRunner::acceptJobs(Refusal reason)
{
    m_refusals.remove(reason);
}

QString ContainerRunner::refusal() const
{
    for (const QString &notice : m_refusals) {
        if (!notice.isEmpty())
            return notice;
    }
    return {};
}

void ContainerRunner::endJob(Job *job)
{
    if (!job || !m_jobs.removeAll(job))
        return;
    job->markEnded();
    m_ended.append(job);
    while (m_ended.size() > endedKept) {
        if (Job *oldest = m_ended.takeFirst())
            oldest->deleteLater();
    }
    Q_EMIT jobEnded(job);
    Q_EMIT jobsChanged();
}

QList<Job *> ContainerRunner::jobs() const
{
    QList<Job *> list;
    for (const QPointer<Job> &job : m_jobs)
        if (job)
            list.append(job);
    return list;
}

QList<Job *> ContainerRunner::endedJobs() const
{
    QList<Job *> list;
    for (const QPointer<Job> &job : m_ended)
        if (job)
            list.append(job);
    return list;
}

Job *ContainerRunner::jobClaiming(const QStringList &paths) const
{
    for (Job *job : jobs()) {
        for (const QString &path : paths) {
            if (job->claims().contains(QDir::cleanPath(path)))
                return job;
        }
    }
    return nullptr;
}

QCoro::Task<> ContainerRunner::stopAll()
{
    QPointer<ContainerRunner> self(this);
    refuseJobs(Refusal::AllStopped);
    for (Job *job : jobs())
        job->stop();
    // A stopped job starts nothing further; wait for the clients already running. Each
    // of them is bounded (the grace time, then SIGKILL); the wait is bounded too.
    QElapsedTimer waited;
    waited.start();
    while (self && runningCount() > 0 && waited.elapsed() < stopAllMilliseconds)
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
}

} // namespace corvalo
