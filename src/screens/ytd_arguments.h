#pragma once

#include <QString>
#include <QStringList>

// The downloader's queue and its `docker` command line for one address, computed from
// the values of a run alone, without side effects.
namespace corvalo::ytd {

inline const QString bestQuality = QStringLiteral("Best (ดีที่สุดเท่าที่มี)");
inline const QString audioOnlyQuality = QStringLiteral("Audio Only (MP3)");
inline const QString defaultFormat = QStringLiteral("Default (ตามต้นฉบับ)");

// The quality drop-down's items, in order.
QStringList qualities();
// The container drop-down's items, in order.
QStringList formats();

// The addresses of a run: the lines of the address text, trimmed, blank ones dropped,
// order and duplicates kept.
QStringList downloadQueue(const QString &addressText);

// The argument list of one address: the mount of the output folder at /downloads,
// the downloader image, the proxy when there is one, the quality and container
// options, the file name template, then "--" and the address, so that an address
// beginning with "-" is never read as an option.
QStringList ytdArguments(const QString &outputDirectory, const QString &proxy, const QString &quality,
                         const QString &format, const QString &address);

} // namespace corvalo::ytd
