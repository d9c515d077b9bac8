#include "core/jobs/container_runner.h"

#include <QCoroProcess>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>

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

} // namespace

QCoro::Task<int> ContainerRunner::startStreaming(QStringList arguments, Handler onStandardOutput,
                                                 Handler onStandardError)
{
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
    co_return exitCodeOf(*process);
}

QCoro::Task<RunResult> ContainerRunner::runToCompletion(QStringList arguments)
{
    ProcessHandle handle(startDocker(this, m_searchPath(), arguments));
    QProcess *process = handle.get();
    if (process->state() != QProcess::NotRunning)
        co_await qCoro(process).waitForFinished(-1);

    RunResult result;
    result.exitCode = exitCodeOf(*process);
    result.standardOutput = QString::fromUtf8(process->readAllStandardOutput());
    result.standardError = QString::fromUtf8(process->readAllStandardError());
    co_return result;
}

} // namespace corvalo
