#include "core/screens/converter_screen_state.h"

#include "core/paths.h"
#include "core/jobs/tool_job.h"
#include "core/platform/file_panels.h"
#include "core/platform/notices.h"
#include "core/screens/converter_arguments.h"
#include "core/log/live_log.h"

#include <QPointer>

namespace corvalo {

ConverterScreenState::ConverterScreenState(Services &services, QObject *parent)
    : LogScreenState(parent)
    , m_services(services)
{
}

QCoro::Task<> ConverterScreenState::_pickFile()
{
    QPointer<ConverterScreenState> self(this);
    const FileTypeGroup videos{QStringLiteral("Video files"),
                               {QStringLiteral("mp4"), QStringLiteral("mkv"), QStringLiteral("webm"),
                                QStringLiteral("avi"), QStringLiteral("mov"), QStringLiteral("ts")}};
    const std::optional<QString> path = co_await m_services.panels->openFile(videos);
    if (!self || !path)
        co_return;
    update([&] { _selectedFilePath = *path; });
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
    update([&] {
        _isConverting = true;
        _logs->clear();
        _logs->append(startLine);
    });
    QPointer<ConverterScreenState> self(this);
    const std::optional<QString> failure = co_await failureOf(convert(*_selectedFilePath, _selectedFormat));
    if (!self)
        co_return;
    _reportFailure(failure, startFailurePrefix);
    update([&] { _isConverting = false; });
}

QCoro::Task<> ConverterScreenState::convert(QString sourcePath, QString format)
{
    QPointer<ConverterScreenState> self(this);
    const converter::ConversionPlan plan = converter::planConversion(sourcePath, format);
    update([&] {
        _logs->append(QStringLiteral("📁 ตำแหน่งไฟล์: ") + plan.sourceFolder);
        _logs->append(QStringLiteral("🔄 กำลังแปลง: ") + plan.sourceName + QStringLiteral(" ➡️ ") + plan.outputName);
    });
    const ProgressRule progress{{QStringLiteral("frame="), QStringLiteral("size=")}, QStringLiteral("frame=")};
    const int exitCode = co_await streamIntoLog(self, *m_services.runner, converter::converterArguments(plan),
                                                chunks::trimmed(), chunks::lines(progress));
    if (!self)
        co_return;
    update([&] {
        if (exitCode == 0) {
            _logs->append(separatorLine);
            _logs->append(successLine);
        } else {
            _logs->append(
                QStringLiteral("⚠️ เกิดข้อผิดพลาด (Exit Code: %1)").arg(exitCode));
        }
    });
}

} // namespace corvalo
