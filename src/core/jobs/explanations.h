#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// Failures a user can act on: one line in plain Thai, beginning with "💡 ", that says what
// went wrong in a tool run and what the user can do about it. One table of rules
// (explanations.cpp) reads what the tool or the `docker` client wrote; a failure that no
// rule recognises gets no line, never a guess. The rules are pure; markOf() and
// leftBehind() are the only file reads, to tell whether a run left a file incomplete.
namespace corvalo::explain {

// Which program's output a rule reads. The `docker` client's own messages (an engine
// that does not answer, an image it cannot fetch, a folder it may not mount) come on
// the same stream as the tool's, so the engine's rules read every tool's output.
enum class Tool {
    Downloader,   // yt-dlp
    Ffmpeg,       // ffmpeg and ffprobe
    ContactSheet, // vcsi
    Torrent,      // mktorrent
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
};

// The line for a failed run; nothing for exit code 0 or a failure no rule recognises.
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

// The same for a run whose output's name is not known beforehand (the downloader's
// ".part" files): the marks of the files in `folder` whose names end with `suffix`, and
// the name of one that a failed run wrote (new or changed since `before`), or empty.
QHash<QString, FileMark> marksIn(const QString &folder, const QString &suffix);
QString leftBehindIn(const QHash<QString, FileMark> &before, const QString &folder, const QString &suffix);

} // namespace corvalo::explain
