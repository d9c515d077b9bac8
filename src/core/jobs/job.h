#pragma once

#include "core/jobs/progress.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>

namespace corvalo {

// Thrown by a tool run of a job that the user stopped, once its container has ended:
// the job's body unwinds without starting anything further.
struct JobStopped : std::exception
{
    const char *what() const noexcept override { return "stopped by the user"; }
};

// The question asked before the running jobs are stopped: "ยังมีงานที่กำลังทำอยู่: ",
// each job's description on a line of its own, then `question`.
QString runningJobsText(const QStringList &descriptions, const QString &question);

// One job a user started (a conversion, a download queue, a batch, ...): what it is,
// for the question asked before quitting, and the user's request to stop it. Jobs
// belong to the container runner, so they outlive the screen that started them.
class Job : public QObject
{
    Q_OBJECT
public:
    explicit Job(QString description, QObject *parent = nullptr);

    // What is running, as one line: "แปลงไฟล์ movie.mkv".
    QString description() const { return m_description; }

    // What ended and how, as one line ("แปลงไฟล์เสร็จแล้ว: movie_converted.mp4", or the
    // failure line), for the notice shown when a long job ends; set by the job's steps.
    QString summary() const { return m_summary; }
    void setSummary(const QString &summary) { m_summary = summary; }
    // For a failure that a known rule recognises, what happened and what the user can do
    // ("💡 ..."); empty otherwise. Shown under the summary wherever the summary is shown.
    QString explanation() const { return m_explanation; }
    void setExplanation(const QString &explanation) { m_explanation = explanation; }
    // Milliseconds since the job began.
    qint64 elapsed() const { return m_clock.elapsed(); }

    // Asks the job to stop: its running container is ended and nothing further of it
    // starts. Asking again changes nothing.
    void stop();
    bool isStopRequested() const { return m_stopRequested; }
    // Throws JobStopped once the job was asked to stop: called between a job's steps.
    void throwIfStopped() const;

Q_SIGNALS:
    void stopRequested();
    // A step of the job fetches a tool's image the engine does not have: `line` says so
    // (see fetch::fetchingLine), the readings follow the fetch, and fetchEnded() comes
    // once it is over, whichever way it ended.
    void fetchStarted(const QString &image, const QString &line);
    void fetchProgressed(const corvalo::progress::Reading &reading);
    void fetchEnded();

private:
    QString m_description;
    QString m_summary;
    QString m_explanation;
    QElapsedTimer m_clock;
    bool m_stopRequested = false;
};

} // namespace corvalo
