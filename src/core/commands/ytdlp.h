#pragma once

#include "core/commands/docker.h"

// The downloader's command line for one address. The ytdlp image runs the downloader
// as its entry command, so the arguments after the image are the downloader's own.
namespace corvalo::commands {

// The container folder where the output folder is mounted and the files are written.
inline const QString downloadsFolder = QStringLiteral("/downloads");

struct DownloadOptions
{
    QString folder;         // the host folder, mounted at /downloads
    QString proxy;          // "--proxy", when not empty
    int maxHeight = 0;      // the best video no taller than this with the best sound; 0: no limit
    bool audioOnly = false; // the sound alone as MP3; no video is picked or re-wrapped then
    QString remuxTo;        // the container to re-wrap the video into ("mp4"), when not empty
    QString address;
};

// The image, the proxy, the format choice, the file name template under /downloads
// (title, identifier in square brackets, extension), then "--" and the address, so that
// an address beginning with "-" is never read as an option.
QStringList download(const DownloadOptions &options);

} // namespace corvalo::commands
