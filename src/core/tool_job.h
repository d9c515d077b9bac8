#pragma once

#include "core/failure.h"
#include "core/log/live_log.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace corvalo {

class ContainerRunner;
class Job;
class LogScreenState;

// How one stream's chunks land in a screen's log. `log` is null once the screen is gone:
// a rule that keeps what the tool said (keeping()) still keeps it then.
using ChunkRule = std::function<void(LiveLog *log, const QString &chunk)>;

namespace chunks {
// The whole chunk, white space trimmed at both ends, as one line.
ChunkRule trimmed();
// The chunk's lines, a run of progress reports kept to one line.
ChunkRule lines(ProgressRule progress = {});
// The whole chunk, untouched, as one line after `prefix`.
ChunkRule prefixed(QString prefix);
// `rule`, with every chunk also kept at the end of `text` (its last 256 KiB), where the
// explanation of a failure reads what the tool wrote, whether or not the screen is there.
ChunkRule keeping(ChunkRule rule, std::shared_ptr<QString> text);
} // namespace chunks

// Streams one tool run into a screen's log: each chunk lands by its stream's rule in one
// state update, followed by a request to keep the newest line in view. Once the state
// is gone the tool runs on and its output is dropped. Yields the exit code; throws
// Failure, before any output, when `docker` cannot be started, and JobStopped once the
// run of a stopped `job` has ended. `watch` sees every chunk too, inside the chunk's
// update (progress readers set the state's fields there, without an update of their own),
// and alone once the state is gone (it then must not touch the state).
QCoro::Task<int> streamIntoLog(LogScreenState *screen, ContainerRunner &runner, QStringList arguments,
                               ChunkRule standardOutput, ChunkRule standardError, Job *job = nullptr,
                               std::function<void(const QString &chunk)> watch = {});

// Awaits a job's body; what it throws becomes its failure (a Failure as thrown, any
// other exception described) instead of leaving the caller, so every screen reports
// failures the same way. A stop (JobStopped) is no failure: it leaves the caller.
QCoro::Task<std::optional<Failure>> failureOf(QCoro::Task<> body);

} // namespace corvalo
