#pragma once

#include "core/jobs/image_fetch.h"
#include "core/jobs/progress.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace corvalo {

class ContainerRunner;
class Job;

// The tools' images on the engine: made sure of before a job's first container of each
// (fetched as a step of the job when the engine lacks one), and brought up to date on
// the user's request. Every engine call here is bounded or stoppable: a question
// (`docker image inspect`) has queryMilliseconds and ends with the job's stop, a fetch
// (`docker pull`) has no time limit (an image may be large) and ends with the stop.
class ToolImages : public QObject
{
    Q_OBJECT
public:
    static constexpr int queryMilliseconds = 10000;

    // Makes sure of the image of every `docker run` of a job of `runner` from now on.
    explicit ToolImages(ContainerRunner &runner, QObject *parent = nullptr);

    // Makes sure the engine has `image` before a container of `job` runs it: the first
    // time in this program session the engine is asked; an image it does not have is
    // fetched as a step of the job, told through the job's fetch signals and stoppable
    // like a tool run. Throws Failure, saying why, when the fetch fails, and JobStopped
    // when the job was stopped. Later calls for an image found or fetched cost nothing.
    // A job calls it itself where it changes files before its first run.
    QCoro::Task<> ensure(QString image, Job *job);

    // Whether the engine has `image`; Unknown when it did not answer in time.
    QCoro::Task<fetch::Presence> check(QString image, Job *job);

    // The facts of `image` on the engine; nothing when it is not there or the engine did
    // not answer.
    struct Inspected
    {
        fetch::Presence presence = fetch::Presence::Unknown;
        std::optional<fetch::ImageFacts> facts;
    };
    QCoro::Task<Inspected> inspect(QString image, Job *job);

    // Pulls the newest `image` ("docker pull" of its full reference), each reading of its
    // progress handed to `onProgress`. A pull that fails throws Failure with
    // fetch::failureText(); a pull of a stopped `job` ends its client and throws
    // JobStopped. A failed pull leaves the image that was there in place.
    QCoro::Task<> pull(QString image, Job *job, std::function<void(const progress::Reading &)> onProgress);

    // What an update of one image found.
    enum class Answer {
        Newer,   // another image than before is there now
        Current, // the same image as before
        Unknown, // the engine did not say what is there after the pull
    };
    struct Updated
    {
        Answer answer = Answer::Unknown;
        std::optional<fetch::ImageFacts> facts; // of the image there now, when known
    };
    // Pulls `image` and compares what was there before with what is there after. Throws
    // like pull().
    QCoro::Task<Updated> update(QString image, Job *job, std::function<void(const progress::Reading &)> onProgress);

    // Forgets which images were found: another engine was chosen, whose images are
    // asked for afresh.
    void forgetFound() { m_present.clear(); }

private:
    QCoro::Task<QStringList> prepare(QStringList arguments, Job *job);

    ContainerRunner &m_runner;
    QSet<QString> m_present;
};

} // namespace corvalo
