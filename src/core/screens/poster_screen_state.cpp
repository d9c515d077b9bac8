#include "core/screens/poster_screen_state.h"

#include "core/paths.h"
#include "core/commands/docker.h"
#include "core/failure.h"
#include "core/files/files.h"
#include "core/jobs/explanations.h"
#include "core/jobs/progress.h"
#include "core/jobs/job.h"
#include "core/tool_job.h"
#include "core/platform/file_panels.h"
#include "core/screens/poster_frames.h"
#include "core/screens/poster_drawing.h"
#include "core/jobs/container_runner.h"
#include "core/jobs/tool_images.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>

#include <random>

namespace corvalo {

PosterScreenState::PosterScreenState(const Services &services, QObject *parent)
    : JobScreenState(services, QStringLiteral("poster"), {PickRule::OneFile, file_types::videos()}, parent)
{
}

QCoro::Task<> PosterScreenState::_pickVideo()
{
    return pick();
}

void PosterScreenState::choose(const QStringList &chosen)
{
    update([&] {
        _selectedVideoPath = chosen.first();
        _selectedFramePath.reset();
        _framePaths = QStringList();
        _revealPath.reset();
        _statusMessage = QStringLiteral("เตรียมพร้อม:\n") + paths::baseName(chosen.first());
    });
}

QCoro::Task<> PosterScreenState::_generateFrames()
{
    QPointer<PosterScreenState> self(this);
    if (!_selectedVideoPath || refusedByRunner())
        co_return;
    const QString video = *_selectedVideoPath;
    // Named, not temporaries of the co_await: GCC 12 destroys such temporaries twice.
    const Claims claims{{video}, {paths::join(paths::parentFolder(video), poster::framesFolderName)}};
    if (refuseClaimed(claims))
        co_return;
    update([&] {
        _isExtracting = true;
        _framePaths = QStringList();
        _selectedFramePath.reset();
        _statusMessage = QStringLiteral("กำลังให้ Docker แยกภาพจากวิดีโอ... (อาจใช้เวลาสักครู่)");
    });

    const QString what = QStringLiteral("ดึงภาพจาก ") + paths::baseName(video);
    const JobBody body = [this, video](Job *job) { return extractFrames(video, job); };
    const JobResult end = co_await runJob(what, body, claims);
    if (!self)
        co_return;
    if (const std::optional<QString> text = endText(end, QStringLiteral("❌ เกิดข้อผิดพลาดในการดึงภาพ: ")))
        update([&] { _statusMessage = *text; });
    update([&] { _isExtracting = false; });
}

QCoro::Task<> PosterScreenState::extractFrames(QString video, Job *job)
{
    QPointer<PosterScreenState> self(this);
    ContainerRunner *runner = m_services.runner;
    const QString framesFolder = paths::join(paths::parentFolder(video), poster::framesFolderName);
    // The stills' folder is made only once the tool is there. The job runs to its end
    // when the screen is left; only what it shows stops.
    co_await m_services.images->ensure(commands::ffmpegImage, job);
    files::ensureFolder(framesFolder);

    const QStringList probe = poster::probeArguments(video);
    QElapsedTimer clock;
    clock.start();
    const RunResult probed = co_await runner->runToCompletion(probe, job);
    if (probed.exitCode != 0) {
        const std::optional<QString> explanation = explain::forRun(
            {explain::Tool::Ffmpeg, probed.exitCode, probed.standardError});
        throw Failure(QStringLiteral("ffprobe error: ") + probed.standardError, explanation.value_or(QString()));
    }
    const double duration = poster::parseDuration(probed.standardOutput);

    std::random_device entropy;
    std::seed_seq seed{entropy(), entropy(), entropy(), entropy()};
    std::mt19937_64 generator(seed);
    QStringList found;
    std::optional<QString> lastExplanation; // of the last still whose run failed
    for (int number = 1; number <= poster::frameCount; ++number) {
        const double seconds = poster::frameTime(poster::drawFraction(generator), duration);
        const QStringList arguments = poster::frameArguments(video, seconds, number);
        const RunResult ran = co_await runner->runToCompletion(arguments, job);
        if (ran.exitCode == 0)
            found.append(paths::join(framesFolder, poster::frameName(number)));
        else
            lastExplanation = explain::forRun({explain::Tool::Ffmpeg, ran.exitCode, ran.standardError});
        const progress::Reading done = progress::countReading(number, poster::frameCount,
                                                              double(clock.elapsed()) / 1000);
        job->setProgress({done.percent, done.secondsLeft, {}});
    }
    // How it ended reaches the job first, whether or not the screen is still there.
    if (found.isEmpty()) {
        job->end({JobOutcome::Failed, QStringLiteral("❌ ไม่สามารถดึงภาพได้เลย กรุณาตรวจสอบไฟล์วิดีโอ"),
                  lastExplanation.value_or(QString())});
    } else {
        job->end({JobOutcome::Done,
                  QStringLiteral("ดึงภาพสุ่ม ") + QString::number(found.size())
                      + QStringLiteral(" ภาพเสร็จเรียบร้อยแล้ว! คลิกที่ภาพเพื่อเลือกเป็นโปสเตอร์"),
                  {}});
    }
    if (!self)
        co_return;
    const JobEnd end = *job->ending();
    update([&] {
        _statusMessage = end.explanation.isEmpty() ? end.summary : end.summary + u'\n' + end.explanation;
        if (!found.isEmpty())
            _framePaths = found;
    });
}

void PosterScreenState::_setPosterBox(const QSizeF &size)
{
    if (size != _posterBox)
        update([&] { _posterBox = size; });
}

QCoro::Task<> PosterScreenState::_captureAndSavePoster()
{
    QPointer<PosterScreenState> self(this);
    if (!_selectedFramePath)
        co_return;
    try {
        const FileTypeGroup images{QStringLiteral("Image Files"), {QStringLiteral("png")}};
        const QString suggested = poster::suggestedPosterName(_selectedVideoPath.value_or(QString()));
        const std::optional<QString> start = lastFolder();
        const std::optional<QString> target = co_await m_services.panels->saveFile(images, suggested, start);
        if (!self)
            co_return;
        if (target) {
            rememberFolder(*target);
            update([&] {
                _isSaving = true;
                _revealPath.reset();
                _statusMessage = QStringLiteral("กำลังจับภาพและสร้างไฟล์โปสเตอร์...");
            });
            co_await QCoro::sleepFor(captureDelay);
            if (!self)
                co_return;
            if (_posterBox.isEmpty())
                throw Failure(QStringLiteral("ไม่สามารถหาวัตถุภาพได้"));
            const QImage still = poster::readStill(_selectedFramePath.value_or(QString()));
            const QByteArray png = poster::encodePng(poster::renderPoster(_posterBox, 2.0, still, _titleField));
            if (png.isEmpty())
                throw Failure(QStringLiteral("ไม่สามารถแปลงภาพได้"));
            files::writeWholeFile(*target, png);
            update([&] {
                _statusMessage = QStringLiteral("🎉 บันทึกโปสเตอร์เสร็จสมบูรณ์!\n📁 ไฟล์: ") + paths::baseName(*target);
                _revealPath = *target;
            });
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        update([&] { _statusMessage = QStringLiteral("❌ เกิดข้อผิดพลาดในการบันทึก: ") + describe(error); });
    }
    if (!self)
        co_return;
    update([&] { _isSaving = false; });
}
void PosterScreenState::showFetch(const std::optional<QString> &line)
{
    showFetchAsStatus(_statusMessage, line);
}

} // namespace corvalo
