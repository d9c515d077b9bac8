#pragma once

#include "core/jobs/progress.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Reading what the engine says of a tool's image and of its fetch: pure (no I/O). The
// steps that run the client are ToolImages' (tool_images.h).
namespace corvalo::fetch {

// The line shown while an image is fetched for a job: on a log, as a status text, or as
// the batch's line before its steps.
QString fetchingLine(const QString &image);

// The image a "docker run" argument list runs: the first argument after "run" that is not
// an option or an option's value. Nothing for other commands, or a run without an image.
std::optional<QString> imageOfRun(const QStringList &arguments);

// The fully named reference of an image for "docker pull": an image without a registry
// is the public registry's ("docker.io/"; a one-part name is under "library/"), one
// without a tag or digest is ":latest". Podman asks which registry a short name means
// when it can, and refuses without a terminal; a full name works on every engine.
QString reference(const QString &image);

// What "docker image inspect IMAGE" said of the image: there, not there, or nothing
// either way (the engine did not answer: the run goes on and fails as it would have).
enum class Presence { Present, Absent, Unknown };
Presence presenceOf(int exitCode, const QString &standardError);

// A pull's progress, read from either client's output, both streams in the order they
// arrive (chunks may end inside a line). Docker's client without a terminal prints one
// line per layer and state ("3459b56d1891: Pulling fs layer", "...: Download complete",
// "...: Pull complete", "...: Already exists"): the share of the layers it named that
// are complete. Podman prints "Copying blob sha256:..." as each layer starts
// ("... done" or "... skipped: already exists" in some versions when it ends), then
// "Copying config ..." once the layers are in: busy until a layer is known to be done,
// complete at the config. Never a time left.
class PullReader
{
public:
    std::optional<progress::Reading> feed(QStringView chunk);

private:
    std::optional<progress::Reading> readLine(QStringView line);

    progress::LineTail m_tail;
    QStringList m_layers; // in the order they were named
    QSet<QString> m_done;
    bool m_configCopied = false;
};

// Why a pull failed, from the client's last line.
enum class Problem {
    NoConnection, // the registry could not be reached
    NotFound,     // the registry has no such image
    Denied,       // the registry refused access
    Other,
};
Problem problemOf(const QString &lastLine);

// The client's own last line of what it printed: the last line that is not blank, its
// white space trimmed; a warning line of podman's ("time=... level=warning msg=...") is
// passed over while there is a later line.
QString lastLineOf(const QString &output);

// The failure of a pull, as one line: that the tool could not be fetched and why,
// followed by the client's last line.
QString failureText(const QString &image, Problem problem, const QString &lastLine);

// What "docker image inspect IMAGE" (its JSON) says of an image, as the update reports
// it: its ID, when it was made ("Created", as the engine gives it) and the version label
// ("org.opencontainers.image.version"), when it has one.
struct ImageFacts
{
    QString id;
    QString created;
    QString version;

    friend bool operator==(const ImageFacts &, const ImageFacts &) = default;
};
// Nothing unless the text is an inspect answer holding at least an image ID.
std::optional<ImageFacts> parseInspect(const QByteArray &json);

// "2026-12-16T18:32:43.942725358Z" as "2026-12-16 18:32" (UTC); other forms unchanged.
QString createdText(const QString &created);

} // namespace corvalo::fetch
