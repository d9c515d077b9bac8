#pragma once

#include <QString>
#include <QStringList>

// Pieces of the `docker run` command lines that every tool screen shares.
namespace corvalo::tools {

inline const QString ffmpegImage = QStringLiteral("kessaro/my-ffmpeg");
inline const QString vcsiImage = QStringLiteral("kessaro/my-vcsi");
inline const QString mktorrentImage = QStringLiteral("kessaro/my-mktorrent");
inline const QString ytdlpImage = QStringLiteral("kessaro/my-ytdlp");

// The options that mount a host folder into the container: "-v" and
// "HOST:CONTAINER" for ordinary folders. `docker` splits a "-v" value at its colons,
// so a host folder holding ":" is mounted with the equivalent
// "--mount type=bind,source=HOST,target=CONTAINER" instead, its source quoted as
// that option's CSV syntax requires.
QStringList mountArguments(const QString &hostFolder, const QString &containerFolder);

// A bare file name as a tool argument. A name beginning with "-" would be read as an
// option by the tool, and ffmpeg reads "Show: Part 1.mkv" as an address with the
// scheme "Show"; such names are handed over as "./NAME", which resolves to the same
// file in the container's working folder.
QString bareName(const QString &fileName);

} // namespace corvalo::tools
