#pragma once

#include <optional>

#include "core/commands/docker.h"

#include <QByteArray>

// The downloader's command line for one address. The ytdlp image runs the downloader
// as its entry command, so the arguments after the image are the downloader's own.
namespace corvalo::commands {

// The container folder where the output folder is mounted and the files are written.
inline const QString downloadsFolder = QStringLiteral("/downloads");

// The container folder where an address's private folder is mounted (see
// files::PrivateFolder): what no one else may read reaches the downloader through it,
// never through the command line, which every account of the computer can read while
// the download runs. It lies outside /downloads, so nothing of it lands among the files.
inline const QString privateMount = QStringLiteral("/private");
// In the private folder: the copy of the user's cookies file ("--cookies"), and the
// downloader's own configuration file that holds a proxy with a user name or password
// ("--config-locations").
inline const QString cookiesCopyName = QStringLiteral("cookies.txt");
inline const QString privateConfigName = QStringLiteral("yt-dlp.conf");

struct DownloadOptions
{
    QString folder;         // the host folder, mounted at /downloads
    QString proxy;          // when not empty: "--proxy", or the private configuration file
    int maxHeight = 0;      // the best video no taller than this with the best sound; 0: no limit
    bool audioOnly = false; // the sound alone as MP3; no video is picked or re-wrapped then
    QString remuxTo;        // the container to re-wrap the video into ("mp4"), when not empty
    QString address;
    // The host folder of the address's private folder, mounted at /private; empty when
    // the address needs none.
    QString privateFolder;
    // The private folder holds the copy of the user's cookies file.
    bool cookies = false;
};

// True when the proxy's address holds a user name or password ("http://user:pw@host:port"):
// the part of an address before its host ends with "@", and nothing else in a proxy's
// address holds one.
bool holdsCredentials(const QString &proxy);
// The proxy's address without its user name and password (what may be kept or shown).
QString withoutCredentials(const QString &proxy);

// The image (with the private folder's mount before it, when there is one), the proxy,
// the format choice, "--ignore-config" (no configuration file but the private one is
// read: not one the download folder holds), the file name template under /downloads
// (title, identifier in square brackets, extension), "--cookies" with the copy when
// there is one, then "--" and the address, so that an address beginning with "-" is
// never read as an option.
//
// A proxy that holds credentials is never on the command line: "--config-locations"
// names the private configuration file (privateConfig()) in its place. Without a
// private folder that file is not there, and the downloader refuses to start rather
// than download without the proxy.
QStringList download(const DownloadOptions &options);

// The downloader's configuration file that hands it `proxy`: UTF-8, declared so on its
// first line (the downloader reads it in the system's encoding otherwise), the address
// quoted as the downloader's shell-like reader takes it whole, whatever it holds.
QByteArray privateConfig(const QString &proxy);

// The file's path in what the downloader prints of its download on its standard output:
// "[download] Destination: PATH" and "[download] PATH has already been downloaded",
// after any progress report the line holds before a carriage return; nothing in any
// other line.
std::optional<QString> downloadDestination(const QString &line);

} // namespace corvalo::commands
