#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// Failures a user can act on: one line in plain Thai, beginning with "💡 ", that says what
// went wrong in a tool run and what the user can do about it. The tables of rules
// (explanations.cpp) read what the tool or the `docker` client wrote; a failure that no
// rule recognises gets no line, never a guess. The rules are pure; markOf(), leftBehind()
// and the ".part" look-ups are the only file reads, to tell whether a run left a file
// incomplete.
namespace corvalo::explain {

// Which program's output a rule reads. The `docker` client's own messages (an engine
// that does not answer, an image it cannot fetch, a folder it may not mount, what ssh
// said of another machine's engine) come on the same stream as the tool's, so the
// engine's rules read every tool's output.
enum class Tool {
    Downloader,   // yt-dlp
    Ffmpeg,       // ffmpeg and ffprobe
    ContactSheet, // vcsi
    Torrent,      // mktorrent
    MediaInfo,    // mediainfo
};

// A tool run that ended with a non-zero exit code.
struct ToolFailure
{
    Tool tool;
    int exitCode = 0;
    // What the run wrote to its error stream (the tool's messages and the client's).
    QString errorOutput;
    // The name of an output file the failed run left behind incomplete; empty when none.
    QString incompleteFile;
    // A download through a proxy: a connection that fails is then the proxy's.
    bool throughProxy = false;
    // What the run wrote to its standard output, where yt-dlp names the file it downloads
    // into. The rules do not read it; it only vouches for `incompleteFile`.
    QString standardOutput;
};

// The line for a failed run; nothing for exit code 0 or a failure no rule recognises.
//
// The rules read the lines in which the tool says what happened, not those in which it
// repeats names and metadata (ffmpeg's "Input #0, ... from 'NAME':" and the indented
// dump below it, yt-dlp's "[download] Destination: NAME"), and of a file tool's
// "NAME: message" line only the message. When the client says that its connection to an
// engine over SSH failed, that report alone decides (what ssh said, read as one text;
// none when no rule knows it). Otherwise the engine's rules come first, then the last
// line that a rule knows wins; for yt-dlp its final "ERROR:" lines before any other (a
// warning of a retry it recovered from is read only when no error line is known).
//
// The incomplete file is named only when the run's output names it (yt-dlp's
// destination, with or without ".part"; ffmpeg's "Output #N, ..., to 'NAME':") or, for
// the tools whose output file the program names on their command line, when the output
// names no other file (ffmpeg stops before it names its output when the header cannot be
// written; mktorrent and vcsi name none).
std::optional<QString> forRun(const ToolFailure &failure);
// The name of the rule that explains a failed run ("webm-codecs"), as listed in
// docs/ARCHITECTURE.md; nothing when forRun() gives no line.
std::optional<QString> ruleFor(const ToolFailure &failure);
// Every rule's name, in the order the rules are tried.
QStringList ruleIds();

// The line for a job step that could not run at all (the failure's description, such as
// the client that is not found); nothing when no rule recognises it.
std::optional<QString> forStartFailure(const QString &description);

// The sentence added to a recognised failure's line when the run left `fileName` behind
// incomplete.
QString incompleteSentence(const QString &fileName);

// How the output file of a run looked before it, to tell afterwards whether the run
// wrote to it.
struct FileMark
{
    bool exists = false;
    qint64 size = -1;
    QDateTime modified;

    bool operator==(const FileMark &other) const = default;
};
FileMark markOf(const QString &path);

// True when a failed run left `path` behind: it is there now and is not what it was
// before the run (`before`). A file the run never touched is not the run's.
bool leftBehind(const FileMark &before, const QString &path);

// The files a run's output says it writes, without their folder, in the order it names
// them: yt-dlp's "[download] Destination: NAME" (on its standard output), ffmpeg's
// "Output #N, FORMAT, to 'NAME':". None for mktorrent and vcsi, which name none.
QStringList namedOutputs(Tool tool, const QString &output);

// The same for a run whose output's name is not known beforehand (the downloader's
// ".part" files): the marks of the files in `folder` whose names end with `suffix`.
QHash<QString, FileMark> marksIn(const QString &folder, const QString &suffix);

// The downloader's partial file that a failed run left in `folder`: "NAME.part" for the
// last NAME that the run's output (`output`, its standard output, or both streams as one
// text) gives as its destination and whose ".part" is new or changed since `before`
// (marksIn(folder, ".part") taken before the run); empty when there is none. A ".part"
// the run did not name (a browser's, another job's) is never the run's.
QString partLeftBehind(const QHash<QString, FileMark> &before, const QString &folder, const QString &output);

} // namespace corvalo::explain
