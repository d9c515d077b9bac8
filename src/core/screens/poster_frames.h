#pragma once

#include <QString>
#include <QStringList>

#include <random>

// The pure pieces of the poster screen: the command lines of the duration probe and of
// one still, reading the duration, the still times and the suggested file name.
namespace corvalo::poster {

inline const QString framesFolderName = QStringLiteral(".corvalo_frames");
inline constexpr int frameCount = 16;
inline constexpr double fallbackDuration = 10.0;

// The probe's standard output, trimmed, read as a finite floating-point number;
// `fallbackDuration` when it is not one (N/A, empty, several lines).
double parseDuration(const QString &probeOutput);

// The shortest decimal text that reads back to the same double, with at least one digit
// after the point: 5 gives "5.0", 0 gives "0.0", 12.345 gives "12.345".
QString timeText(double seconds);

// The time of a still for a fraction 0 <= u < 1: from 5 % of the duration up to it.
inline double frameTime(double u, double duration)
{
    return u * (0.95 * duration) + 0.05 * duration;
}

// A fraction 0 <= u < 1, uniformly distributed, from the generator's top 53 bits.
inline double drawFraction(std::mt19937_64 &generator)
{
    return double(generator() >> 11) * 0x1.0p-53;
}

// "frame_" + number + ".jpg".
QString frameName(int number);

// `docker` arguments asking ffprobe for the duration of the video at `videoPath`.
QStringList probeArguments(const QString &videoPath);

// `docker` arguments writing still `number` at `seconds` into the frames folder, replacing
// a still of an earlier extraction ("-y").
QStringList frameArguments(const QString &videoPath, double seconds, int number);

// The video's base name without its last extension, every \ / : * ? " < > | made "_",
// then "_poster.png": "Show: Part 1.mkv" gives "Show_ Part 1_poster.png".
QString suggestedPosterName(const QString &videoPath);

} // namespace corvalo::poster
