#include "core/record/resumption.h"

#include "core/files/files.h"

#include "core/jobs/container_runner.h"
#include "core/paths.h"
#include "core/session/credential_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvalo {

namespace {

bool resumable(const RecordedJob &job)
{
    return !job.plan.isEmpty() && (job.tool == Resumption::downloaderTool || job.tool == Resumption::batchTool);
}

// Removes a file the program was writing; a folder or nothing there is left alone. A
// link standing there goes, never what it points at.
QCoro::Task<> forget(CredentialStore *credentials, QString entry)
{
    try {
        co_await credentials->remove(entry);
    } catch (const Failure &) {
        // No store: nothing was kept in it.
    }
}

} // namespace

Resumption::Resumption(WorkRecord &record, ContainerRunner &runner, CredentialStore &credentials, QObject *parent)
    : QObject(parent)
    , m_record(record)
    , m_runner(runner)
    , m_credentials(credentials)
{
}

void Resumption::look()
{
    if (m_looked)
        return;
    m_looked = true;
    if (m_runner.hasStoppedLeftContainers()) {
        offerNext();
        return;
    }
    connect(&m_runner, &ContainerRunner::leftContainersStopped, this, &Resumption::offerNext, Qt::SingleShotConnection);
}

void Resumption::offerNext()
{
    m_offer.reset();
    const UnfinishedWork work = m_record.unfinishedWork();
    for (const RecordedJob &job : work.jobs) {
        if ((m_handed && m_handed->id == job.id) || m_taken.contains(job.id))
            continue;
        if (!resumable(job)) {
            m_record.endJob(job.id, {JobOutcome::Stopped, interruptedSummary, {}}, job.outputs, job.notRun);
            continue;
        }
        if (!m_offer)
            m_offer = job;
    }
    Q_EMIT changed();
}

QString Resumption::resume()
{
    if (!m_offer)
        return {};
    m_handed = std::exchange(m_offer, std::nullopt);
    const QString tool = m_handed->tool;
    Q_EMIT changed();
    Q_EMIT handed(tool);
    return tool;
}

std::optional<RecordedJob> Resumption::take(const QString &tool)
{
    if (!m_handed || m_handed->tool != tool)
        return std::nullopt;
    std::optional<RecordedJob> taken = std::exchange(m_handed, std::nullopt);
    m_taken.insert(taken->id);
    // The work goes on under its own row from here (WorkRecord::adoptNext()): the next
    // unfinished work, if any, is offered.
    offerNext();
    return taken;
}

void Resumption::giveBack(qint64 job)
{
    m_taken.remove(job);
    offerNext();
}

void Resumption::discard()
{
    if (!m_offer)
        return;
    const RecordedJob job = *m_offer;
    // The steps under way when the program ended: the outputs they were writing. A
    // video's move is never undone, and a step that ended keeps what it made.
    for (const RecordedBatchStep &step : m_record.stepsOf(job.id)) {
        if (!step.ended && step.step.step != QLatin1String("move"))
            files::removeStoppedOutput(step.step.output, false);
    }
    for (const RecordedItem &item : m_record.itemsOf(job.id)) {
        if (item.ended)
            continue;
        for (const QString &output : item.outputs) {
            for (const QString &partial : partialDownloadFiles(output))
                files::removeStoppedOutput(partial, false);
        }
    }
    m_record.endJob(job.id, {JobOutcome::Stopped, discardedSummary, {}}, job.outputs, job.notRun);
    forget(&m_credentials, proxyEntry(job.id));
    offerNext();
}

QString Resumption::proxyEntry(qint64 job)
{
    return QStringLiteral("resume-proxy-%1").arg(job);
}

QStringList Resumption::partialDownloadFiles(const QString &output)
{
    QStringList files{output + QStringLiteral(".part"), output + QStringLiteral(".ytdl")};
    // A fragmented download writes NAME.part-Frag1, NAME.part-Frag2, ... beside it.
    const QFileInfo info(output);
    const QDir folder = info.absoluteDir();
    const QString prefix = info.fileName() + QStringLiteral(".part-Frag");
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.startsWith(prefix))
            files.append(folder.filePath(name));
    }
    return files;
}

} // namespace corvalo
