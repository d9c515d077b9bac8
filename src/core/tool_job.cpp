#include "core/tool_job.h"

#include "core/failure.h"
#include "core/log_screen_state.h"
#include "core/paths.h"
#include "core/jobs/container_runner.h"
#include "core/jobs/job.h"

#include <exception>

namespace corvalo {

namespace chunks {

ChunkRule trimmed()
{
    return [](LiveLog *log, const QString &chunk) {
        if (log)
            log->append(corvalo::trimmed(chunk));
    };
}

ChunkRule lines(ProgressRule progress)
{
    return [progress = std::move(progress)](LiveLog *log, const QString &chunk) {
        if (log)
            appendChunkLines(*log, chunk, progress);
    };
}

ChunkRule prefixed(QString prefix)
{
    return [prefix = std::move(prefix)](LiveLog *log, const QString &chunk) {
        if (log)
            log->append(prefix + chunk);
    };
}

ChunkRule keeping(ChunkRule rule, std::shared_ptr<QString> text)
{
    return [rule = std::move(rule), text = std::move(text)](LiveLog *log, const QString &chunk) {
        constexpr qsizetype kept = 256 * 1024;
        text->append(chunk);
        if (text->size() > kept)
            text->remove(0, text->size() - kept);
        rule(log, chunk);
    };
}

} // namespace chunks

QCoro::Task<int> streamIntoLog(LogScreenState *screen, ContainerRunner &runner, QStringList arguments,
                               ChunkRule standardOutput, ChunkRule standardError, Job *job,
                               std::function<void(const QString &chunk)> watch)
{
    const QPointer<LogScreenState> state(screen);
    auto into = [state, watch](ChunkRule rule) {
        return [state, watch, rule = std::move(rule)](const QString &chunk) {
            // Once the screen is gone its log is too; what the chunk says of the progress
            // still reaches the job, and what a rule keeps of it is still kept.
            if (!state) {
                rule(nullptr, chunk);
                if (watch)
                    watch(chunk);
                return;
            }
            // The chunk's lines and what it says of the progress land in one update.
            state->update([&] {
                rule(state->_logs, chunk);
                if (watch)
                    watch(chunk);
            });
            state->_scrollToBottom();
        };
    };
    co_return co_await runner.startStreaming(std::move(arguments), into(std::move(standardOutput)),
                                             into(std::move(standardError)), job);
}

QCoro::Task<std::optional<Failure>> failureOf(QCoro::Task<> body)
{
    try {
        co_await std::move(body);
    } catch (const JobStopped &) {
        throw;
    } catch (const Failure &failure) {
        co_return failure;
    } catch (const std::exception &error) {
        co_return Failure(describe(error));
    }
    co_return std::nullopt;
}

} // namespace corvalo
