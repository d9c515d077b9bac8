#include "core/screens/mediainfo_screen_state.h"

#include "core/failure.h"
#include "core/files/files.h"
#include "core/jobs/container_runner.h"
#include "core/jobs/job.h"
#include "core/paths.h"
#include "core/platform/file_panels.h"
#include "core/platform/notices.h"
#include "core/screens/mediainfo_report.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace corvalo {

MediaInfoScreenState::MediaInfoScreenState(const Services &services, QObject *parent)
    : JobScreenState(services, QStringLiteral("mediainfo"), {PickRule::OneFile, file_types::videos()}, parent)
{
}

QCoro::Task<> MediaInfoScreenState::_pickFile()
{
    return pick();
}

void MediaInfoScreenState::choose(const QStringList &chosen)
{
    update([&] {
        _selectedFilePath = chosen.first();
        _report.reset();
        _revealPath.reset();
        _statusMessage = QStringLiteral("เตรียมพร้อม:\n") + paths::baseName(chosen.first());
    });
}

QCoro::Task<> MediaInfoScreenState::_readMediaInfo()
{
    QPointer<MediaInfoScreenState> self(this);
    if (!_selectedFilePath || refusedByRunner())
        co_return;
    const QString video = *_selectedFilePath;
    // Named, not temporaries of the co_await: GCC 12 destroys such temporaries twice.
    const Claims claims{{video}, {}};
    if (refuseClaimed(claims))
        co_return;
    update([&] {
        _isReading = true;
        _statusMessage = readingText;
    });

    const QString what = QStringLiteral("อ่าน MediaInfo ") + paths::baseName(video);
    const JobBody body = [this, video](Job *job) { return readReport(video, job); };
    const JobResult end = co_await runJob(what, body, claims);
    if (!self)
        co_return;
    if (const std::optional<QString> text = endText(end, QStringLiteral("❌ เกิดข้อผิดพลาดในระบบ: ")))
        update([&] { _statusMessage = *text; });
    update([&] { _isReading = false; });
}

QCoro::Task<> MediaInfoScreenState::readReport(QString video, Job *job)
{
    QPointer<MediaInfoScreenState> self(this);
    const QString name = paths::baseName(video);
    const RunResult result = co_await m_services.runner->runToCompletion(mediainfo::reportArguments(video), job);
    const std::optional<QString> report = mediainfo::reportOf(result, name);
    // How it ended reaches the job first, whether or not the screen is still there.
    std::optional<QString> explanation;
    if (report) {
        job->end({JobOutcome::Done, doneText, {}});
    } else {
        explanation = mediainfo::explanationOf(result);
        job->end({JobOutcome::Failed,
                  QStringLiteral("❌ อ่าน MediaInfo %1 ไม่สำเร็จ (Exit Code: %2)").arg(name).arg(result.exitCode),
                  explanation.value_or(QString())});
    }
    if (!self)
        co_return;
    update([&] {
        if (report) {
            _statusMessage = doneText;
            _report = report;
            return;
        }
        // A run that printed no report and said nothing (exit code 0) still failed. The
        // explanation is the status text's last line, after the tool's own output.
        _statusMessage = withExplanation(
            isBlank(result.standardError)
                ? QStringLiteral("❌ MediaInfo ไม่ได้ให้รายงานของไฟล์นี้ (Exit Code: %1)").arg(result.exitCode)
                : QStringLiteral("❌ เกิดข้อผิดพลาดจาก Docker:\n") + result.standardError,
            explanation);
    });
}

void MediaInfoScreenState::_copyReport()
{
    // The clipboard belongs to a graphical application; a program without one has none.
    if (!_report || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QGuiApplication::clipboard()->setText(*_report);
    m_services.notices->show(copiedNotice);
}

QCoro::Task<> MediaInfoScreenState::_saveReport()
{
    QPointer<MediaInfoScreenState> self(this);
    if (!_report || !_selectedFilePath)
        co_return;
    // What is saved is what the screen shows now, even when the panel stays open a while.
    const QString report = *_report;
    // Named, not temporaries of the co_await: GCC 12 destroys such temporaries twice.
    const FileTypeGroup types{QStringLiteral("Text Files"), {QStringLiteral("txt")}};
    const QString suggested = mediainfo::reportName(paths::baseName(*_selectedFilePath));
    const std::optional<QString> start = lastFolder();
    const std::optional<QString> target = co_await m_services.panels->saveFile(types, suggested, start);
    if (!self || !target)
        co_return;
    rememberFolder(*target);
    try {
        files::writeWholeFile(*target, report.toUtf8());
    } catch (const std::exception &error) {
        update([&] { _statusMessage = saveFailedText + describe(error); });
        co_return;
    }
    update([&] {
        _statusMessage = savedText + paths::baseName(*target);
        _revealPath = *target;
    });
}

void MediaInfoScreenState::showFetch(const std::optional<QString> &line)
{
    showFetchAsStatus(_statusMessage, line);
}

} // namespace corvalo
