#include "core/screens/converter_screen_state.h"

#include "core/paths.h"
#include "core/files/files.h"
#include "core/jobs/explanations.h"
#include "core/jobs/job.h"
#include "core/jobs/progress.h"
#include "core/tool_job.h"
#include "core/platform/file_panels.h"
#include "core/platform/notices.h"
#include "core/screens/converter_arguments.h"
#include "core/log/live_log.h"

#include <QPointer>

#include <memory>

namespace corvalo {

ConverterScreenState::ConverterScreenState(Services &services, QObject *parent)
    : LogScreenState(services, QStringLiteral("converter"), {PickRule::OneFile, file_types::convertibleVideos()},
                     parent)
{
}

QCoro::Task<> ConverterScreenState::_pickFile()
{
    return pick();
}

void ConverterScreenState::choose(const QStringList &chosen)
{
    update([&] { _selectedFilePath = chosen.first(); });
}

void ConverterScreenState::_selectFormat(const QString &format)
{
    if (_formats.contains(format) && format != _selectedFormat)
        update([&] { _selectedFormat = format; });
}

QCoro::Task<> ConverterScreenState::_startConversion()
{
    if (!_selectedFilePath) {
        m_services.notices->show(noFileNotice);
        co_return;
    }
    QPointer<ConverterScreenState> self(this);
    const QString source = *_selectedFilePath;
    const QString format = _selectedFormat;
    // Named, not temporaries of the co_await: GCC 12 destroys such temporaries twice.
    const converter::ConversionPlan plan = converter::planConversion(source, format);
    const Claims claims{{source}, {paths::join(plan.sourceFolder, plan.outputName)}};
    if (refusedByRunner() || refuseClaimed(claims))
        co_return;
    update([&] {
        _isConverting = true;
        _logs->clear();
        _logs->append(startLine);
    });
    const QString what = QStringLiteral("แปลงไฟล์ ") + paths::baseName(source);
    const JobBody body = [this, source, format](Job *job) { return convert(source, format, job); };
    const JobResult end = co_await runJob(what, body, claims);
    if (!self)
        co_return;
    _reportEnd(end, startFailurePrefix);
    update([&] { _isConverting = false; });
}

QCoro::Task<> ConverterScreenState::convert(QString sourcePath, QString format, Job *job)
{
    QPointer<ConverterScreenState> self(this);
    const converter::ConversionPlan plan = converter::planConversion(sourcePath, format);
    update([&] {
        _logs->append(QStringLiteral("📁 ตำแหน่งไฟล์: ") + plan.sourceFolder);
        _logs->append(QStringLiteral("🔄 กำลังแปลง: ") + plan.sourceName + QStringLiteral(" ➡️ ") + plan.outputName);
    });
    const ProgressRule progress{{QStringLiteral("frame="), QStringLiteral("size=")}, QStringLiteral("frame=")};
    // A stopped remux leaves an incomplete file of the program's own: it goes. A file
    // that was there before the run is not the run's, and stays.
    const QString outputPath = paths::join(plan.sourceFolder, plan.outputName);
    const bool outputExisted = files::standsAt(outputPath);
    // A failed remux keeps what it wrote; the explanation names it as incomplete.
    const explain::FileMark outputBefore = explain::markOf(outputPath);
    auto errorOutput = std::make_shared<QString>();
    int exitCode = 0;
    try {
        // The bar follows ffmpeg's own reports: the input's length, then its time= lines.
        auto reader = std::make_shared<progress::FfmpegReader>();
        // Output can still arrive while the runner goes (its processes end after its
        // jobs were deleted): the job is reached through a guard.
        const QPointer<Job> jobGuard(job);
        const std::function<void(const QString &)> watch = [self, jobGuard, reader](const QString &chunk) {
            if (const std::optional<progress::Reading> reading = reader->feed(chunk)) {
                const JobProgress now{reading->percent, reading->secondsLeft, {}};
                if (self)
                    self->_progress = now; // inside the chunk's update
                if (jobGuard)
                    jobGuard->setProgress(now);
            }
        };
        exitCode = co_await streamIntoLog(self, *m_services.runner, converter::converterArguments(plan),
                                          chunks::trimmed(), chunks::keeping(chunks::lines(progress), errorOutput), job,
                                          watch);
    } catch (const JobStopped &) {
        files::removeStoppedOutput(outputPath, outputExisted);
        throw;
    }
    // How it ended reaches the job first, whether or not the screen is still there.
    std::optional<QString> explanation;
    if (exitCode == 0) {
        job->end({JobOutcome::Done, QStringLiteral("แปลงไฟล์เสร็จแล้ว: ") + plan.outputName, {}});
        job->setOutput(outputPath);
    } else {
        const QString left = explain::leftBehind(outputBefore, outputPath) ? plan.outputName : QString();
        explanation = explain::forRun({explain::Tool::Ffmpeg, exitCode, *errorOutput, left});
        job->end({JobOutcome::Failed,
                  QStringLiteral("⚠️ แปลงไฟล์ %1 ไม่สำเร็จ (Exit Code: %2)")
                      .arg(plan.sourceName)
                      .arg(exitCode),
                  explanation.value_or(QString())});
    }
    if (!self)
        co_return;
    update([&] {
        if (exitCode == 0) {
            _logs->append(separatorLine);
            _logs->append(successLine);
            _revealPath = outputPath;
        } else {
            _logs->append(
                QStringLiteral("⚠️ เกิดข้อผิดพลาด (Exit Code: %1)").arg(exitCode));
            if (explanation)
                _logs->append(*explanation);
        }
    });
}

} // namespace corvalo
