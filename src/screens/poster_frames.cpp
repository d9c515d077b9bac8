/*
 * Builds the docker command lines that read a video's length and extract single stills, and
 * converts between their texts and numbers. Both command lines begin with ffmpegRun(), which
 * mounts the video's folder and makes it the working directory, so the relative names that follow
 * resolve there.
 */
#include "screens/poster_frames.h"

#include "common/paths.h"
#include "tools/tool_arguments.h"

#include <charconv>
#include <cmath>

namespace corvalo::poster {

namespace {

// The part of the command line shared by the probe and the stills.
QStringList ffmpegRun(const QString &videoPath)
{
    QStringList arguments{QStringLiteral("run"), QStringLiteral("--rm")};
    arguments << tools::mountArguments(paths::parentFolder(videoPath), QStringLiteral("/data"));
    arguments << QStringLiteral("-w") << QStringLiteral("/data") << tools::ffmpegImage;
    return arguments;
}

} // namespace

double parseDuration(const QString &probeOutput)
{
    bool ok = false;
    const double value = trimmed(probeOutput).toDouble(&ok);
    // Text such as "N/A" fails to parse, while "inf" and "nan" parse but are not finite; all of
    // them give the fallback.
    return ok && std::isfinite(value) ? value : fallbackDuration;
}

QString timeText(double seconds)
{
    // Fixed notation writes out all digits without an exponent, over 300 characters for extreme
    // values, which 400 can hold.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // A whole number gets a decimal part: 12 becomes "12.0", while 12.5 stays as it is.
    if (std::isfinite(seconds) && !text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

QString frameName(int number)
{
    return QStringLiteral("frame_") + QString::number(number) + QStringLiteral(".jpg");
}

QStringList probeArguments(const QString &videoPath)
{
    QStringList arguments = ffmpegRun(videoPath);
    arguments << QStringLiteral("ffprobe") << QStringLiteral("-v") << QStringLiteral("error")
              << QStringLiteral("-show_entries") << QStringLiteral("format=duration") << QStringLiteral("-of")
              << QStringLiteral("default=noprint_wrappers=1:nokey=1") << tools::bareName(paths::baseName(videoPath));
    return arguments;
}

QStringList frameArguments(const QString &videoPath, double seconds, int number)
{
    QStringList arguments = ffmpegRun(videoPath);
    // The stills are the program's own scratch files: each extraction writes over the last one's.
    arguments << QStringLiteral("ffmpeg") << QStringLiteral("-y") << QStringLiteral("-ss") << timeText(seconds)
              << QStringLiteral("-i") << tools::bareName(paths::baseName(videoPath)) << QStringLiteral("-vframes")
              << QStringLiteral("1") << QStringLiteral("-q:v") << QStringLiteral("2")
              << framesFolderName + u'/' + frameName(number);
    return arguments;
}

QString suggestedPosterName(const QString &videoPath)
{
    QString name = paths::stem(paths::baseName(videoPath));
    // Replaces the characters Windows forbids in file names: "a:b?.mp4" leads to
    // "a_b__poster.png".
    for (const QChar sign : QStringLiteral("\\/:*?\"<>|"))
        name.replace(sign, u'_');
    return name + QStringLiteral("_poster.png");
}

} // namespace corvalo::poster
