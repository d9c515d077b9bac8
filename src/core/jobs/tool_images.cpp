#include "core/jobs/tool_images.h"

#include "core/failure.h"
#include "core/jobs/container_runner.h"
#include "core/jobs/job.h"

#include <QPointer>

#include <memory>

namespace corvalo {

ToolImages::ToolImages(ContainerRunner &runner, QObject *parent)
    : QObject(parent)
    , m_runner(runner)
{
    runner.addPreparation(this, [this](QStringList arguments, Job *job) { return prepare(std::move(arguments), job); });
}

QCoro::Task<QStringList> ToolImages::prepare(QStringList arguments, Job *job)
{
    // Only the containers of a job: a run without one is nothing the user waits for.
    if (job) {
        if (const std::optional<QString> image = fetch::imageOfRun(arguments))
            co_await ensure(*image, job);
    }
    co_return arguments;
}

QCoro::Task<> ToolImages::ensure(QString image, Job *job)
{
    if (m_present.contains(image))
        co_return;
    QPointer<ToolImages> self(this);
    const QPointer<Job> guard(job);
    if (guard)
        guard->throwIfStopped();
    fetch::Presence presence = fetch::Presence::Unknown;
    try {
        presence = co_await check(image, job);
    } catch (const Failure &) {
        // No client to ask: the run itself fails the same way, where the job expects it.
    }
    if (!self)
        co_return;
    if (guard)
        guard->throwIfStopped();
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
            co_await pull(image, job, onProgress);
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
    m_present.insert(image);
}

QCoro::Task<fetch::Presence> ToolImages::check(QString image, Job *job)
{
    const QStringList arguments{QStringLiteral("image"), QStringLiteral("inspect"), QStringLiteral("--format"),
                                QStringLiteral("{{.Id}}"), image};
    const RunResult result = co_await m_runner.runToCompletion(arguments, job, queryMilliseconds);
    if (result.timedOut)
        co_return fetch::Presence::Unknown;
    co_return fetch::presenceOf(result.exitCode, result.standardError);
}

QCoro::Task<ToolImages::Inspected> ToolImages::inspect(QString image, Job *job)
{
    const QStringList arguments{QStringLiteral("image"), QStringLiteral("inspect"), image};
    const RunResult result = co_await m_runner.runToCompletion(arguments, job, queryMilliseconds);
    Inspected inspected;
    if (result.timedOut)
        co_return inspected;
    inspected.presence = fetch::presenceOf(result.exitCode, result.standardError);
    if (inspected.presence == fetch::Presence::Present) {
        inspected.facts = fetch::parseInspect(result.standardOutput.toUtf8());
        // An answer without an image ID says nothing of the image.
        if (!inspected.facts)
            inspected.presence = fetch::Presence::Unknown;
    }
    co_return inspected;
}

QCoro::Task<> ToolImages::pull(QString image, Job *job, std::function<void(const progress::Reading &)> onProgress)
{
    // Only the ends are kept: the last line is what a failure reports.
    constexpr qsizetype kept = 4096;
    auto reader = std::make_shared<fetch::PullReader>();
    auto output = std::make_shared<QString>();
    auto errors = std::make_shared<QString>();
    auto keepEnd = [](QString &text, const QString &chunk) {
        text += chunk;
        if (text.size() > 2 * kept)
            text.remove(0, text.size() - kept);
    };
    auto read = [=](QString &text, const QString &chunk) {
        keepEnd(text, chunk);
        if (const std::optional<progress::Reading> reading = reader->feed(chunk); reading && onProgress)
            onProgress(*reading);
    };
    const ContainerRunner::Handler onOut = [=](const QString &chunk) { read(*output, chunk); };
    const ContainerRunner::Handler onErr = [=](const QString &chunk) { read(*errors, chunk); };
    const QPointer<ToolImages> self(this);
    const QStringList arguments{QStringLiteral("pull"), fetch::reference(image)};
    const int exitCode = co_await m_runner.startStreaming(arguments, onOut, onErr, job);
    if (exitCode != 0) {
        QString last = fetch::lastLineOf(*errors);
        if (last.isEmpty())
            last = fetch::lastLineOf(*output);
        throw Failure(fetch::failureText(image, fetch::problemOf(last), last));
    }
    if (self)
        m_present.insert(image);
}

QCoro::Task<ToolImages::Updated> ToolImages::update(QString image, Job *job,
                                                    std::function<void(const progress::Reading &)> onProgress)
{
    const Inspected before = co_await inspect(image, job);
    co_await pull(image, job, onProgress);
    const Inspected after = co_await inspect(image, job);
    Updated updated;
    updated.facts = after.facts;
    if (!after.facts)
        updated.answer = Answer::Unknown;
    else if (before.facts)
        updated.answer = before.facts->id == after.facts->id ? Answer::Current : Answer::Newer;
    else
        // An image that was not there is new; one the engine said nothing of before
        // cannot be compared.
        updated.answer = before.presence == fetch::Presence::Absent ? Answer::Newer : Answer::Unknown;
    co_return updated;
}

} // namespace corvalo
