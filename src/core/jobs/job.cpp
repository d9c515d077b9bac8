#include "core/jobs/job.h"

#include <QDir>

#include <utility>

namespace corvalo {

Job::Job(QString description, QObject *parent)
    : QObject(parent)
    , m_description(std::move(description))
{
    m_clock.start();
}

QString runningJobsText(const QStringList &descriptions, const QString &question)
{
    return QStringLiteral("ยังมีงานที่กำลังทำอยู่: \n") + descriptions.join(u'\n') + QStringLiteral("\n\n") + question;
}

QString Job::notRunLine(int count)
{
    return QStringLiteral(
               "⏭️ ไม่ได้ทำอีก %1 รายการ (ออกจากหน้าจอก่อนถึงคิว)")
        .arg(count);
}

QString endedJobText(const Job &job)
{
    if (job.notRun() == 0)
        return job.summary();
    return job.summary() + u'\n' + Job::notRunLine(job.notRun());
}

namespace {
} // namespace

static QStringList cleaned(const QStringList &paths)
{
    QStringList clean;
    for (const QString &path : paths)
        clean.append(QDir::cleanPath(path));
    return clean;
}

namespace {
bool meet(const QStringList &some, const QStringList &others)
{
    for (const QString &one : some)
        if (others.contains(one))
            return true;
    return false;
}
} // namespace

QString Claims::download(const QString &folder, const QString &address)
{
    // A key no file can have: an address in a folder, not a path.
    return QDir::cleanPath(folder) + QStringLiteral("\n⬇ ") + address;
}

Claims Claims::cleaned() const
{
    return {corvalo::cleaned(reads), corvalo::cleaned(writes)};
}

bool Claims::collidesWith(const Claims &other) const
{
    const Claims mine = cleaned();
    const Claims theirs = other.cleaned();
    return meet(mine.writes, theirs.writes) || meet(mine.writes, theirs.reads) || meet(mine.reads, theirs.writes);
}

void Job::setClaims(const Claims &claims)
{
    m_claims = claims.cleaned();
}

void Job::setProgress(const JobProgress &progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    Q_EMIT progressChanged();
}

void Job::markEnded()
{
    if (m_ended)
        return;
    m_ranFor = m_clock.elapsed();
    m_ended = true;
}

void Job::stop()
{
    if (m_stopRequested || m_ended)
        return;
    m_stopRequested = true;
    Q_EMIT stopRequested();
}

void Job::throwIfStopped() const
{
    if (m_stopRequested)
        throw JobStopped();
}

} // namespace corvalo
