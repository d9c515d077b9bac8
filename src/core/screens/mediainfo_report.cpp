#include "core/screens/mediainfo_report.h"

#include "core/commands/mediainfo.h"
#include "core/jobs/explanations.h"
#include "core/paths.h"

namespace corvalo::mediainfo {

namespace {
// mediainfo's text report: the field's name padded with spaces, then " : " and its value.
const QString completeName = QStringLiteral("Complete name");
const QString separator = QStringLiteral(" : ");
} // namespace

QString reportName(const QString &videoName)
{
    return paths::stem(videoName) + QStringLiteral("_mediainfo.txt");
}

QStringList reportArguments(const QString &videoPath)
{
    return commands::mediaReport(paths::parentFolder(videoPath), paths::baseName(videoPath));
}

QString withBareName(const QString &report, const QString &fileName)
{
    QStringList lines = report.split(u'\n');
    for (QString &line : lines) {
        if (!line.startsWith(completeName))
            continue;
        // The field's name is "Complete name" and spaces alone: a value that only
        // begins like it ("Complete names") is another field.
        const qsizetype at = line.indexOf(separator);
        if (at < 0 || !line.left(at).mid(completeName.size()).trimmed().isEmpty())
            continue;
        const bool carriageReturn = line.endsWith(u'\r');
        line = line.left(at + separator.size()) + fileName + (carriageReturn ? QStringLiteral("\r") : QString());
    }
    return lines.join(u'\n');
}

std::optional<QString> reportOf(const RunResult &result, const QString &fileName)
{
    if (result.exitCode != 0 || isBlank(result.standardOutput))
        return std::nullopt;
    return withBareName(result.standardOutput, fileName);
}

std::optional<QString> explanationOf(const RunResult &result)
{
    return explain::forRun({explain::Tool::MediaInfo, result.exitCode, result.standardError});
}

} // namespace corvalo::mediainfo
