#include "core/screens/thumbnail_screen_state.h"

#include "core/paths.h"
#include "core/commands/vcsi.h"
#include "core/jobs/explanations.h"
#include "core/jobs/job.h"
#include "core/tool_job.h"
#include "core/platform/file_panels.h"
#include "core/jobs/container_runner.h"

#include <QPointer>

namespace corvalo {

namespace thumbnail {

int wholeNumberOr(const QString &text, int fallback)
{
    bool ok = false;
    const int value = trimmed(text).toInt(&ok, 10);
    return ok ? value : fallback;
}

QString gridText(int columns, int rows)
{
    return QString::number(columns) + u'x' + QString::number(rows);
}

QString sheetName(const QString &videoPath)
{
    return paths::stem(paths::baseName(videoPath)) + QStringLiteral("_thumb.jpg");
}

QStringList sheetArguments(const QString &videoPath, const QString &grid, int width)
{
    return commands::contactSheet({.folder = paths::parentFolder(videoPath),
                                   .videoName = paths::baseName(videoPath),
                                   .grid = grid,
                                   .width = width,
                                   .outputName = sheetName(videoPath)});
}

} // namespace thumbnail

ThumbnailScreenState::ThumbnailScreenState(const Services &services, QObject *parent)
    : JobScreenState(services, QStringLiteral("thumbnail"), {PickRule::OneFile, file_types::videos()}, parent)
{
}

QCoro::Task<> ThumbnailScreenState::_pickFile()
{
    return pick();
}

void ThumbnailScreenState::choose(const QStringList &chosen)
{
    update([&] {
        _selectedFilePath = chosen.first();
        _thumbnailPath.reset();
        _revealPath.reset();
        _statusMessage = QStringLiteral("เตรียมพร้อม:\n") + paths::baseName(chosen.first());
    });
}

QCoro::Task<> ThumbnailScreenState::_generateThumbnail()
{
    QPointer<ThumbnailScreenState> self(this);
    if (!_selectedFilePath || refusedByRunner())
        co_return;
    const QString video = *_selectedFilePath;
    const int columns = thumbnail::wholeNumberOr(_columnsField, 4);
    const int rows = thumbnail::wholeNumberOr(_rowsField, 4);
    const QString widthText = _selectedWidth == thumbnail::customWidth ? _customWidthField : _selectedWidth;
    const int width = thumbnail::wholeNumberOr(widthText, 1024);
    const QString grid = thumbnail::gridText(columns, rows);
    // Named, not temporaries of the co_await: GCC 12 destroys such temporaries twice.
    const Claims claims{{video}, {paths::join(paths::parentFolder(video), thumbnail::sheetName(video))}};
    if (refuseClaimed(claims))
        co_return;
    update([&] {
        _isGenerating = true;
        _statusMessage = QStringLiteral("กำลังสร้าง Thumbnail แบบ ") + grid + QStringLiteral(" (ความกว้างรูปรวม ")
                         + QString::number(width) + QStringLiteral(" px)...");
    });

    const QString what = QStringLiteral("สร้าง Thumbnail ") + paths::baseName(video);
    const JobBody body = [this, video, grid, width](Job *job) { return makeSheet(video, grid, width, job); };
    const JobResult end = co_await runJob(what, body, claims);
    if (!self)
        co_return;
    if (const std::optional<QString> text = endText(end, QStringLiteral("❌ เกิดข้อผิดพลาดในระบบ: ")))
        update([&] { _statusMessage = *text; });
    update([&] { _isGenerating = false; });
}

QCoro::Task<> ThumbnailScreenState::makeSheet(QString video, QString grid, int width, Job *job)
{
    QPointer<ThumbnailScreenState> self(this);
    const QString outputPath = paths::join(paths::parentFolder(video), thumbnail::sheetName(video));
    const explain::FileMark sheetBefore = explain::markOf(outputPath);
    const RunResult result = co_await m_services.runner->runToCompletion(thumbnail::sheetArguments(video, grid, width),
                                                                         job);
    // How it ended reaches the job first, whether or not the screen is still there.
    const QString doneText = QStringLiteral("สร้างเสร็จสมบูรณ์! (รูปกว้างรวม ") + QString::number(width)
                             + QStringLiteral(" px)");
    std::optional<QString> explanation;
    if (result.exitCode == 0) {
        job->end({JobOutcome::Done, doneText, {}});
        job->setOutput(outputPath);
    } else {
        const QString left = explain::leftBehind(sheetBefore, outputPath) ? thumbnail::sheetName(video) : QString();
        explanation = explain::forRun({explain::Tool::ContactSheet, result.exitCode, result.standardError, left});
        job->end({JobOutcome::Failed,
                  QStringLiteral("❌ สร้าง Thumbnail %1 ไม่สำเร็จ (Exit Code: %2)")
                      .arg(paths::baseName(video))
                      .arg(result.exitCode),
                  explanation.value_or(QString())});
    }
    if (!self)
        co_return;
    update([&] {
        if (result.exitCode != 0) {
            // The explanation is the status text's last line, after the tool's own output.
            _statusMessage = withExplanation(QStringLiteral("❌ เกิดข้อผิดพลาดจาก Docker:\n") + result.standardError,
                                             explanation);
        } else {
            _statusMessage = doneText;
            _thumbnailPath = outputPath;
            _revealPath = outputPath;
        }
    });
}

void ThumbnailScreenState::showFetch(const std::optional<QString> &line)
{
    showFetchAsStatus(_statusMessage, line);
}

} // namespace corvalo
