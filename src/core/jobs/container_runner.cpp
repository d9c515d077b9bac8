#include "core/jobs/container_runner.h"

#include "core/jobs/container_names.h"

#include <QCoroProcess>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QScopeGuard>
#include <QTimer>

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

void ContainerRunner::addPreparation(QObject *owner, Preparation preparation)
{
    m_preparations.append({owner, std::move(preparation)});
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

// Starts `docker` with the arguments, talking to the runner's context when one is
// chosen; the process belongs to the runner and deletes itself once it has ended.
// Throws Failure when it cannot be started.
QProcess *startDocker(ContainerRunner *runner, const QString &searchPath, const QStringList &arguments)
{
    const QString &context = runner->context();
    const QString program = ContainerRunner::resolveDocker(searchPath);
    if (program.isEmpty())
        throw Failure(QStringLiteral("docker: command not found in PATH (%1)").arg(searchPath));

    auto *process = new QProcess(runner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), searchPath);
    // A chosen engine is a context of the client's: the user's DOCKER_HOST, which the
    // client would take before any context, is left out for it.
    if (!context.isEmpty()) {
        environment.remove(QStringLiteral("DOCKER_HOST"));
        environment.insert(QStringLiteral("DOCKER_CONTEXT"), context);
    }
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

bool isContainerRun(const QStringList &arguments)
{
    return arguments.value(0) == QLatin1String("run");
}

// A container of a job is run under a name of the program's own, so that a stop can
// reach the container itself: "docker run --name corvalo-<account key>-<uuid> ...".
// Runs without a job, and commands other than "run", are handed over unchanged.
QString nameContainer(QStringList &arguments, Job *job, const QString &accountKey)
{
    if (!job || !isContainerRun(arguments))
        return {};
    const QString name = containers::newName(accountKey);
    arguments.insert(1, QStringLiteral("--name"));
    arguments.insert(2, name);
    return name;
}

// Calls `then` after `milliseconds`, unless the process is gone by then: the timer is
// the process's own, so a client that ended in time leaves nothing to wake the program.
void after(QProcess *process, int milliseconds, std::function<void()> then)
{
    auto *timer = new QTimer(process);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, process, std::move(then));
    timer->start(milliseconds);
}

// Ends a client: SIGTERM first, SIGKILL when it is still there after `grace`.
void endClient(QProcess *process, int grace)
{
    if (process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    after(process, grace, [process] {
        if (process->state() != QProcess::NotRunning)
            process->kill();
    });
}

void throwIfStopped(const QPointer<Job> &job)
{
    if (job)
        job->throwIfStopped();
}

} // namespace

QCoro::Task<int> ContainerRunner::startStreaming(QStringList arguments, Handler onStandardOutput,
                                                 Handler onStandardError, Job *job)
{
    const Ended ended = co_await run(std::move(arguments), std::move(onStandardOutput), std::move(onStandardError), job,
                                     0, true);
    co_return ended.exitCode;
}

QCoro::Task<RunResult> ContainerRunner::runToCompletion(QStringList arguments, Job *job, int limitMilliseconds)
{
    co_return co_await collect(std::move(arguments), job, limitMilliseconds, true);
}

QCoro::Task<RunResult> ContainerRunner::runAsGiven(QStringList arguments, int limitMilliseconds)
{
    co_return co_await collect(std::move(arguments), nullptr, limitMilliseconds, false);
}

QCoro::Task<RunResult> ContainerRunner::collect(QStringList arguments, Job *job, int limitMilliseconds, bool prepared)
{
    auto result = std::make_shared<RunResult>();
    const Handler out = [result](const QString &chunk) { result->standardOutput += chunk; };
    const Handler err = [result](const QString &chunk) { result->standardError += chunk; };
    const Ended ended = co_await run(std::move(arguments), out, err, job, limitMilliseconds, prepared);
    result->exitCode = ended.exitCode;
    result->timedOut = ended.timedOut;
    co_return *result;
}

QCoro::Task<QStringList> ContainerRunner::prepare(QStringList arguments, Job *job)
{
    const QPointer<Job> guard(job);
    // A copy: a preparation added meanwhile waits for the next run.
    const QList<PreparationOf> preparations = m_preparations;
    for (const PreparationOf &step : preparations) {
        if (!step.owner)
            continue;
        arguments = co_await step.preparation(std::move(arguments), job);
        throwIfStopped(guard);
    }
    co_return arguments;
}

void ContainerRunner::runFinished()
{
    if (--m_activeRuns == 0)
        Q_EMIT allRunsFinished();
}

QCoro::Task<ContainerRunner::Ended> ContainerRunner::run(QStringList arguments, Handler onStandardOutput,
                                                         Handler onStandardError, Job *job, int limitMilliseconds,
                                                         bool prepared)
{
    const QPointer<Job> guard(job);
    const QPointer<ContainerRunner> self(this);
    ++m_activeRuns;
    // Counted until the run has finished, whichever way: its clean-up after a stop too.
    const std::shared_ptr<void> counted(nullptr, [self](void *) {
        if (self)
            self->runFinished();
    });

    throwIfStopped(guard);
    if (prepared && isContainerRun(arguments))
        arguments = co_await prepare(std::move(arguments), job);
    if (!self)
        throw JobStopped();
    throwIfStopped(guard);
    const QString name = nameContainer(arguments, job, job ? accountKey() : QString());
    // Owned until the run has finished: the clean-up of left containers passes it by.
    if (!name.isEmpty())
        m_ownNames.insert(name);
    const auto owned = qScopeGuard([self, name] {
        if (self && !name.isEmpty())
            self->m_ownNames.remove(name);
    });
    // Files for the container alone: made, filled, then started under its name.
    const QList<CopyInto> copies = takeCopies(arguments);
    if (!copies.isEmpty()) {
        if (name.isEmpty())
            throw Failure(QStringLiteral("a container with files copied into it runs for a job only"));
        const std::optional<Ended> failed = co_await stage(arguments, copies, name, onStandardError, guard);
        if (failed)
            co_return *failed;
        arguments = QStringList{QStringLiteral("start"), QStringLiteral("--attach"), name};
    }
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
    connect(process, &QProcess::readyReadStandardOutput, context.get(), [=] { deliver(*out, onStandardOutput); });
    connect(process, &QProcess::readyReadStandardError, context.get(), [=] { deliver(*err, onStandardError); });

    // A stop: a tool gets its SIGTERM to end as at a Ctrl+C; a container that does not
    // end (a tool blocked in a read, or a client that got the signal before it began
    // forwarding) is killed by name; a client still there after the grace time is
    // killed itself. Any other command is only the client's: it has the clean-up bound.
    if (job) {
        connect(job, &Job::stopRequested, context.get(), [this, process, name] {
            if (name.isEmpty()) {
                endClient(process, cleanUpMilliseconds);
                return;
            }
            if (process->state() == QProcess::NotRunning)
                return;
            endClient(process, stopGraceMilliseconds);
            after(process, stopPoliteMilliseconds, [this, process, name] {
                if (process->state() != QProcess::NotRunning)
                    killContainer(name);
            });
        });
    }
    auto timedOut = std::make_shared<bool>(false);
    if (limitMilliseconds > 0) {
        after(process, limitMilliseconds, [process, timedOut] {
            if (process->state() == QProcess::NotRunning)
                return;
            *timedOut = true;
            endClient(process, cleanUpMilliseconds);
        });
    }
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
    context.reset();

    const Ended ended{*timedOut ? -1 : exitCodeOf(*process), *timedOut};
    const bool stopRequested = guard && guard->isStopRequested();
    // A stop counts when it reached the tool: a client that ended with 0 ran its tool to
    // the end before the stop arrived (or was only removing the finished container), and
    // what the tool made is whole. Every tool the program runs ends otherwise than with
    // 0 when a signal ends it.
    const bool stopped = stopRequested && exitCodeOf(*process) != 0;
    if (stopRequested && !name.isEmpty() && self)
        co_await cleanUpAfterStop(name);
    if (stopped)
        throw JobStopped();
    co_return ended;
}

QList<ContainerRunner::CopyInto> ContainerRunner::takeCopies(QStringList &arguments)
{
    QList<CopyInto> copies;
    for (qsizetype i = 1; i + 1 < arguments.size();) {
        if (arguments.at(i) != copyIntoOption) {
            ++i;
            continue;
        }
        const QString value = arguments.at(i + 1);
        const qsizetype colon = value.lastIndexOf(u':');
        copies.append({value.left(colon), value.mid(colon + 1)});
        arguments.remove(i, 2);
    }
    return copies;
}

QCoro::Task<std::optional<ContainerRunner::Ended>> ContainerRunner::stage(QStringList arguments, QList<CopyInto> copies,
                                                                          QString name, Handler onStandardError,
                                                                          QPointer<Job> guard)
{
    const QPointer<ContainerRunner> self(this);
    // The client's messages reach the job's output (an engine that cannot be reached, an
    // image it lacks); the new container's id does not.
    const auto step = [this, onStandardError](QStringList command) {
        return run(std::move(command), Handler(), onStandardError, nullptr, stageMilliseconds, false);
    };
    const QStringList made{name};
    arguments[0] = QStringLiteral("create");
    Ended ended = co_await step(arguments);
    for (qsizetype i = 0; ended.exitCode == 0 && !ended.timedOut && i < copies.size(); ++i) {
        if (!self || (guard && guard->isStopRequested()))
            break;
        const QStringList copy{QStringLiteral("cp"), copies.at(i).hostFolder + QStringLiteral("/."),
                               name + u':' + copies.at(i).containerFolder};
        ended = co_await step(copy);
    }
    if (!self)
        throw JobStopped();
    if (guard && guard->isStopRequested()) {
        co_await removeContainers(made);
        throw JobStopped();
    }
    if (ended.exitCode == 0 && !ended.timedOut)
        co_return std::nullopt;
    // Made and not filled, or not made at all: nothing of it stays.
    co_await removeContainers(made);
    if (ended.exitCode == 0)
        ended.exitCode = -1;
    co_return ended;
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
    after(process, milliseconds, [process] {
        if (process->state() != QProcess::NotRunning)
            process->kill();
    });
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
    QStringList names{name};
    co_await removeContainers(std::move(names));
}

QCoro::Task<> ContainerRunner::removeContainers(QStringList names)
{
    QPointer<ContainerRunner> self(this);
    // "kill" ends a running container at once on every engine ("rm -f" waits for a stop
    // timeout on some). A container gone already, or never started, fails harmlessly;
    // each name is tried whatever the others do.
    // (Lists built before each co_await: GCC 12 rejects a braced list inside one.)
    QStringList kill{QStringLiteral("kill")};
    kill += names;
    co_await runBounded(kill);
    if (!self)
        co_return;
    // A client stopped while the engine fetched the image or created the container
    // leaves a container that was created but never started: "kill" refuses it on every
    // engine, and "--rm" never removes it. Removing it by name leaves nothing of the run.
    QStringList remove{QStringLiteral("rm"), QStringLiteral("-f")};
    remove += names;
    co_await runBounded(remove, removeMilliseconds);
}

QString ContainerRunner::accountKey()
{
    if (m_accountKey.isEmpty())
        m_accountKey = containers::accountKey();
    return m_accountKey;
}

void ContainerRunner::setAccountKey(QString key)
{
    m_accountKey = std::move(key);
}

QCoro::Task<QStringList> ContainerRunner::stopLeftContainers()
{
    QPointer<ContainerRunner> self(this);
    const QString key = accountKey();
    QStringList left;
    try {
        const RunResult listed = co_await runToCompletion(containers::listArguments(key), nullptr, listMilliseconds);
        if (!self)
            co_return left;
        if (listed.exitCode == 0) {
            left = containers::namesOf(listed.standardOutput, key);
            // A run this copy started meanwhile is no left container.
            left.removeIf([this](const QString &name) { return m_ownNames.contains(name); });
        }
    } catch (const Failure &) {
        // No client: nothing can be listed or stopped.
    }
    if (!left.isEmpty())
        co_await removeContainers(left);
    if (!self)
        co_return left;
    m_leftStopped = true;
    Q_EMIT leftContainersStopped(left);
    co_return left;
}

} // namespace corvalo
