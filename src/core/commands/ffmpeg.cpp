#include "core/commands/ffmpeg.h"

namespace corvalo::commands {

QStringList remux(const QString &folder, const QString &sourceName, const QString &outputName)
{
    QStringList arguments = runIn(folder, dataFolder, ffmpegImage);
    arguments += {QStringLiteral("ffmpeg"), QStringLiteral("-y"),   QStringLiteral("-i"), bareName(sourceName),
                  QStringLiteral("-c"),     QStringLiteral("copy"), bareName(outputName)};
    return arguments;
}

QStringList durationProbe(const QString &folder, const QString &videoName, WorkingFolder workingFolder)
{
    QStringList arguments = runIn(folder, dataFolder, ffmpegImage, workingFolder);
    arguments += {QStringLiteral("ffprobe"),
                  QStringLiteral("-v"),
                  QStringLiteral("error"),
                  QStringLiteral("-show_entries"),
                  QStringLiteral("format=duration"),
                  QStringLiteral("-of"),
                  QStringLiteral("default=noprint_wrappers=1:nokey=1"),
                  bareName(videoName)};
    return arguments;
}

QStringList still(const StillOptions &options)
{
    QStringList arguments = runIn(options.folder, dataFolder, ffmpegImage, options.workingFolder);
    arguments += QStringLiteral("ffmpeg");
    if (options.replace)
        arguments += QStringLiteral("-y");
    arguments += {QStringLiteral("-ss"),       options.time,        QStringLiteral("-i"),   bareName(options.videoName),
                  QStringLiteral("-vframes"),  QStringLiteral("1"), QStringLiteral("-q:v"), QStringLiteral("2"),
                  bareName(options.outputPath)};
    return arguments;
}

} // namespace corvalo::commands
