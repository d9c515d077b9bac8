#include "core/screens/tool_update_state.h"

#include "core/commands/docker.h"
#include "core/failure.h"
#include "core/jobs/container_runner.h"
#include "core/jobs/image_fetch.h"
#include "core/jobs/job.h"
#include "core/platform/notices.h"

namespace corvalo {

namespace {

// "kessaro/my-ffmpeg: มีรุ่นใหม่ (สร้างเมื่อ 2026-12-16 18:32 · รุ่น 6.0)".
QString resultLine(const QString &image, bool newer, const std::optional<fetch::ImageFacts> &facts)
{
    QString line = image + QStringLiteral(": ") + (newer ? ToolUpdateState::newerText : ToolUpdateState::currentText);
    if (facts) {
        QStringList about;
        if (!facts->created.isEmpty())
            about.append(QStringLiteral("สร้างเมื่อ ") + fetch::createdText(facts->created));
        if (!facts->version.isEmpty())
            about.append(QStringLiteral("รุ่น ") + facts->version);
        if (!about.isEmpty())
            line += QStringLiteral(" (") + about.join(QStringLiteral(" · ")) + u')';
    }
    return line;
}

} // namespace

ToolUpdateState::ToolUpdateState(const Services &services, QObject *parent)
    : ScreenState(parent)
    , m_services(services)
{
}

ToolUpdateState::~ToolUpdateState() = default;

QStringList ToolUpdateState::images()
{
    return {commands::ffmpegImage, commands::vcsiImage, commands::mktorrentImage, commands::ytdlpImage};
}

void ToolUpdateState::_stop()
{
    if (_job)
        _job->stop();
}

QCoro::Task<> ToolUpdateState::_updateTools()
{
    if (_isUpdating)
        co_return;
    ContainerRunner &runner = *m_services.runner;
    if (!runner.jobs().isEmpty() || !runner.refusal().isEmpty()) {
        m_services.notices->show(busyNotice);
        co_return;
    }
    QPointer<ToolUpdateState> self(this);
    runner.refuseJobs(ContainerRunner::Refusal::ToolsUpdating, refusalNotice);
    const QPointer<Job> job = runner.beginJob(description);
    update([&] {
        _isUpdating = true;
        _job = job;
        _results.clear();
        _progress = {};
    });

    const QStringList all = images();
    QStringList results;
    bool stopped = false;
    for (qsizetype i = 0; i < all.size() && !stopped; ++i) {
        const QString image = all.at(i);
        const QString position = QStringLiteral("[%1/%2]").arg(i + 1).arg(all.size());
        if (self) {
            update([&] {
                _statusMessage = QStringLiteral("⬇️ กำลังอัปเดต ") + image + u' ' + position
                                 + QStringLiteral("…");
                _progress = {std::nullopt, std::nullopt, position};
            });
        }
        const std::function<void(const progress::Reading &)> onProgress = [self, position](const progress::Reading &r) {
            if (self)
                self->assign(self->_progress, JobProgress{r.percent, std::nullopt, position});
        };
        QString line;
        try {
            const std::optional<fetch::ImageFacts> before = co_await fetch::inspect(runner, image);
            co_await fetch::pull(runner, image, job, onProgress);
            const std::optional<fetch::ImageFacts> after = co_await fetch::inspect(runner, image);
            const bool newer = after && (!before || before->id != after->id);
            line = resultLine(image, newer, after);
        } catch (const JobStopped &) {
            line = image + QStringLiteral(": ") + JobScreenState::stoppedLine;
            stopped = true;
        } catch (const std::exception &error) {
            // The image that was there stays: a pull replaces it only once it is whole.
            line = QStringLiteral("❌ ") + describe(error);
        }
        results.append(line);
        if (self)
            update([&] { _results = results; });
    }

    if (job)
        job->setSummary(stopped ? JobScreenState::stoppedLine : doneText);
    runner.endJob(job);
    runner.acceptJobs(ContainerRunner::Refusal::ToolsUpdating);
    if (self) {
        update([&] {
            _isUpdating = false;
            _job = nullptr;
            _progress = {};
            _statusMessage = stopped ? JobScreenState::stoppedLine : doneText;
        });
    }
}

} // namespace corvalo
