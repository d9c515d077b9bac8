#pragma once

#include "core/commands/docker.h"

// ffmpeg and ffprobe command lines, run by the ffmpeg image with a host folder mounted
// at /data. File names are bare names in that folder.
namespace corvalo::commands {

// Copies every stream of SOURCE into OUTPUT without re-encoding, writing over an
// existing OUTPUT ("-y").
QStringList remux(const QString &folder, const QString &sourceName, const QString &outputName);

// Asks ffprobe for the duration of the video, printed alone on standard output.
QStringList durationProbe(const QString &folder, const QString &videoName, WorkingFolder workingFolder);

// One still picture of a video as a high-quality JPEG.
struct StillOptions
{
    QString folder;       // the host folder, mounted at /data
    QString videoName;    // the video's bare name in /data
    QString time;         // where in the video ("-ss"): seconds or HH:MM:SS
    QString outputPath;   // the picture, relative to the working folder
    bool replace = false; // "-y": write over an existing picture of that name
    WorkingFolder workingFolder = WorkingFolder::Image;
};
QStringList still(const StillOptions &options);

} // namespace corvalo::commands
