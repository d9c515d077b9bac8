#pragma once

#include <optional>

#include <functional>

#include "core/tools/tools.h"

#include <QList>
#include <QString>
#include <QStringList>

// The `docker` command lines shared by every tool: the images, the readiness probe and
// the start of a tool run. Each tool's own arguments are built beside it (ffmpeg.h,
// vcsi.h, mktorrent.h, ytdlp.h, mediainfo.h); nothing else in the program builds an
// argument list.
namespace corvalo::commands {

// The images, named once in the table of tools.
using tools::ffmpegImage;
using tools::mediainfoImage;
using tools::mktorrentImage;
using tools::vcsiImage;
using tools::ytdlpImage;

// The folder inside the container where the host folder of a media tool is mounted; it
// is also the working folder of the ffmpeg, vcsi, mktorrent and mediainfo images.
inline const QString dataFolder = QStringLiteral("/data");

// "info": exit code 0 when the engine answers.
QStringList engineInfo();

// "--user UID:GID", "--group-add GROUP" for each of `groups`, and "-e HOME=/tmp": the
// options that run a container as the host account UID:GID with its supplementary
// groups on an engine whose containers otherwise run as the host's root, so that what a
// tool writes into a mounted folder belongs to that account, and a folder it may write
// only through a group stays writable. The account has no home folder in the images,
// and the tools keep their caches under HOME; /tmp is writable by every account there.
QStringList runAs(uint uid, uint gid, const QList<uint> &groups = {});

// The options that mount a host folder into the container: "-v" and
// "HOST:CONTAINER" for ordinary folders. `docker` splits a "-v" value at its colons,
// so a host folder holding ":" is mounted with the equivalent
// "--mount type=bind,source=HOST,target=CONTAINER" instead, its source quoted as
// that option's CSV syntax requires.
QStringList mountArguments(const QString &hostFolder, const QString &containerFolder);

// "--mount type=bind,source=HOST,target=CONTAINER" (",readonly" with `readOnly`), the
// source quoted as the option's CSV syntax requires. Unlike "-v", such a mount of a
// folder that the engine's machine does not have fails the run instead of making it.
QStringList bindMount(const QString &hostFolder, const QString &containerFolder, bool readOnly = false);

// A `docker run` of `image` that asks the engine's machine about `folder` there, mounted
// read-only: prints its owner as "UID:GID" on the first line, then, with a `marker`,
// "found" or "missing" for a file of that name in it. Exit code 3 when the folder cannot
// be read there; the client's own failure (no such folder on that machine) otherwise.
QStringList folderCheck(const QString &folder, const QString &marker, const QString &image);

// Options of "docker run" that the program's command lines use and that take a value in
// the next argument ("--name NAME"); "--opt=value" carries its own.
bool runOptionTakesValue(const QString &option);

// The arguments of a `docker run` with the host folder of every mount ("-v" or
// "--mount" as mountArguments() makes them, among the options before the image) replaced by what `there` gives for it
// (the folder as the engine's machine sees it). Nothing when `there` gives nothing for one: `unmapped` then names that
// folder.
// A mount for which `instead` gives arguments is replaced by them, untranslated.
std::optional<QStringList> remapMounts(
    const QStringList &arguments, const std::function<std::optional<QString>(const QString &)> &there,
    QString *unmapped = nullptr,
    const std::function<std::optional<QStringList>(const QString &host, const QString &container)> &instead = {});

// A bare file name as a tool argument. A name beginning with "-" would be read as an
// option by the tool, and ffmpeg reads "Show: Part 1.mkv" as an address with the
// scheme "Show"; such names are handed over as "./NAME", which resolves to the same
// file in the container's working folder.
QString bareName(const QString &fileName);

// Where the tool runs inside the container: the image's own working folder, or the
// mounted folder named on the command line ("-w CONTAINER").
enum class WorkingFolder { Image, Mount };

// "run", "--rm", the mount of `hostFolder` at `containerFolder`, "-w" and the container
// folder when asked for, then the image: the start of every tool run, whose tool
// arguments follow.
QStringList runIn(const QString &hostFolder, const QString &containerFolder, const QString &image,
                  WorkingFolder workingFolder = WorkingFolder::Image);

} // namespace corvalo::commands
