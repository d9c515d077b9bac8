#include "core/jobs/job.h"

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

void Job::stop()
{
    if (m_stopRequested)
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
