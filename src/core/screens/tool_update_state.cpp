#include "core/screens/tool_update_state.h"

#include "core/failure.h"
#include "core/jobs/explanations.h"
#include "core/jobs/image_fetch.h"
#include "core/jobs/job.h"
#include "core/jobs/session_jobs.h"
#include "core/jobs/tool_images.h"
#include "core/platform/notices.h"
#include "core/tools/tools.h"

namespace corvalo {

namespace {

QString answerText(ToolImages::Answer answer)
{
    switch (answer) {
    case ToolImages::Answer::Newer: return ToolUpdateState::newerText;
    case ToolImages::Answer::Current: return ToolUpdateState::currentText;
    case ToolImages::Answer::Unknown: break;
    }
    return ToolUpdateState::unknownText;
}

// "kessaro/my-ffmpeg: มีรุ่นใหม่ (สร้างเมื่อ 2026-12-16 18:32 · รุ่น 6.0)".
QString resultLine(const QString &image, ToolImages::Answer answer, const std::optional<fetch::ImageFacts> &facts)
{
    QString line = image + QStringLiteral(": ") + answerText(answer);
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
    return tools::updatedImages();
}

QString ToolUpdateState::failedText(qsizetype failed, qsizetype total)
{
    if (failed >= total)
        return QStringLiteral("❌ อัปเดตเครื่องมือไม่สำเร็จทั้ง %1 รายการ").arg(total);
    return QStringLiteral(
               "⚠️ อัปเดตเครื่องมือไม่สำเร็จ %1 จาก %2 รายการ")
        .arg(failed)
        .arg(total);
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
    SessionJobs &jobs = *m_services.jobs;
    ToolImages &toolImages = *m_services.images;
    if (!jobs.running().isEmpty() || !jobs.refusal().isEmpty()) {
        m_services.notices->show(busyNotice);
        co_return;
    }
    QPointer<ToolUpdateState> self(this);
    jobs.refuse(SessionJobs::Refusal::ToolsUpdating, refusalNotice);
    const QPointer<Job> job = jobs.begin(description);
    update([&] {
        _isUpdating = true;
        _job = job;
        _results.clear();
        _progress = {};
    });

    const QStringList all = images();
    QStringList results;
    qsizetype failed = 0;
    QString explanation; // of the last failed fetch a rule recognises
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
            const ToolImages::Updated updated = co_await toolImages.update(image, job, onProgress);
            line = resultLine(image, updated.answer, updated.facts);
        } catch (const JobStopped &) {
            line = image + QStringLiteral(": ") + JobScreenState::stoppedLine;
            stopped = true;
        } catch (const std::exception &error) {
            // The image that was there stays: a pull replaces it only once it is whole.
            ++failed;
            line = QStringLiteral("❌ ") + describe(error);
            if (const std::optional<QString> why = explain::forRun({tools::explainedAs(image), 1, describe(error)}))
                explanation = *why;
        }
        results.append(line);
        if (self)
            update([&] { _results = results; });
    }

    // How it ended reaches the job first: the list and the notice tell it as the panel does.
    JobEnd end{JobOutcome::Done, doneText, {}};
    if (stopped)
        end = {JobOutcome::Stopped, JobScreenState::stoppedLine, {}};
    else if (failed > 0)
        end = {JobOutcome::Failed, failedText(failed, all.size()), explanation};
    if (job)
        job->end(end);
    jobs.end(job);
    jobs.accept(SessionJobs::Refusal::ToolsUpdating);
    if (self) {
        update([&] {
            _isUpdating = false;
            _job = nullptr;
            _progress = {};
            _statusMessage = end.explanation.isEmpty() ? end.summary : end.summary + u'\n' + end.explanation;
        });
    }
}

} // namespace corvalo
