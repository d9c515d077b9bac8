#include "core/screens/poster_frames.h"

#include "core/paths.h"
#include "core/commands/ffmpeg.h"

#include <charconv>
#include <cmath>

namespace corvalo::poster {

double parseDuration(const QString &probeOutput)
{
    bool ok = false;
    const double value = trimmed(probeOutput).toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallbackDuration;
}

QString timeText(double seconds)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (std::isfinite(seconds) && !text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

QString frameName(int number)
{
    return QStringLiteral("frame_") + QString::number(number) + QStringLiteral(".jpg");
}

// Frame extraction runs its tools in the mounted folder ("-w /data").
QStringList probeArguments(const QString &videoPath)
{
    return commands::durationProbe(paths::parentFolder(videoPath), paths::baseName(videoPath),
                                   commands::WorkingFolder::Mount);
}

QStringList frameArguments(const QString &videoPath, double seconds, int number)
{
    // The stills are the program's own scratch files: each extraction writes over the last one's.
    return commands::still({.folder = paths::parentFolder(videoPath),
                            .videoName = paths::baseName(videoPath),
                            .time = timeText(seconds),
                            .outputPath = framesFolderName + u'/' + frameName(number),
                            .replace = true,
                            .workingFolder = commands::WorkingFolder::Mount});
}

QString suggestedPosterName(const QString &videoPath)
{
    QString name = paths::stem(paths::baseName(videoPath));
    for (const QChar sign : QStringLiteral("\\/:*?\"<>|"))
        name.replace(sign, u'_');
    return name + QStringLiteral("_poster.png");
}

} // namespace corvalo::poster
