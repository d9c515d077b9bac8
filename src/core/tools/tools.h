#pragma once

#include "core/jobs/explanations.h"

#include <QList>
#include <QString>
#include <QStringList>

// The tools the program runs, one row each: the image that holds the tool, the name
// the explanations read its output under, and who uses it besides its own screen.
// Everything that lists tools reads this table: the tool update, Auto Batch's check
// before its first video, the explanation rules. The scripts that build and publish the
// images (scripts/local-engine, images/publish) build every folder under images/, whose
// names a test holds to this table.
namespace corvalo::tools {

inline const QString ffmpegImage = QStringLiteral("kessaro/my-ffmpeg");
inline const QString vcsiImage = QStringLiteral("kessaro/my-vcsi");
inline const QString mktorrentImage = QStringLiteral("kessaro/my-mktorrent");
inline const QString ytdlpImage = QStringLiteral("kessaro/my-ytdlp");
inline const QString mediainfoImage = QStringLiteral("kessaro/my-mediainfo");

struct Tool
{
    // The image, as command lines name it ("kessaro/my-ffmpeg"); its folder under
    // images/ is the part after the slash.
    QString image;
    // Whose output the explanation rules read for a failed run of this image.
    explain::Tool explainedAs;
    // "อัปเดตเครื่องมือ" pulls it.
    bool updated = true;
    // Auto Batch runs it, so it is made sure of before the first video is moved (a tool
    // of a step the user left off is not).
    bool inBatch = false;
};

// Every tool, in the order the update goes through them.
const QList<Tool> &all();

// The images of all(), in order; of those the update pulls; of those Auto Batch runs.
QStringList images();
QStringList updatedImages();
QStringList batchImages();

// Whose output the explanation rules read for a run of `image` (an image not in the
// table is read as ffmpeg's: the engine's own rules read every tool's output).
explain::Tool explainedAs(const QString &image);

// The image's folder under images/ ("my-ffmpeg").
QString folderOf(const QString &image);

} // namespace corvalo::tools
