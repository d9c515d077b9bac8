#pragma once

#include "core/commands/docker.h"

// mktorrent's command line, run by the mktorrent image in the host folder mounted at /data.
namespace corvalo::commands {

struct TorrentOptions
{
    QString folder;         // the host folder, mounted at /data
    bool isPrivate = false; // "-p": the private flag
    QString pieceLength;    // "-l": the piece length as a power of two, "18" for 256 KB
    QString announce;       // "-a": the tracker's announce address
    QString outputName;     // "-o": the .torrent file's bare name in /data
    QString sourceName;     // the hashed file's bare name in /data
};

QStringList makeTorrent(const TorrentOptions &options);

} // namespace corvalo::commands
