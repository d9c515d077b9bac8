#pragma once

#include "core/failure.h"
#include <QObject>
#include <QString>
#include <QStringList>
#include <QCoroTask>

#include <functional>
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
    QCoro::Task<int> startStreaming(QStringList arguments, Handler onStandardOutput, Handler onStandardError);

    // Collects both streams to their ends. Throws Failure like startStreaming.
    QCoro::Task<RunResult> runToCompletion(QStringList arguments);

    // The absolute path of `docker` along `searchPath`, or empty when there is none.
    static QString resolveDocker(const QString &searchPath);

    // How many child processes are running now.
    int runningCount() const;

private:
    SearchPath m_searchPath;
};

} // namespace corvalo
