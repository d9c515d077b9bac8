// A tool's error output, whatever it holds, through the rules that explain a failed run.
//
// Input: the first byte picks the tool (mediainfo when bit 3 is set, else its low two
// bits) and whether the run went through a proxy (bit 2); the next byte is the exit
// code; the rest is the output as UTF-8, and after a 0xFF byte (never part of UTF-8) the
// name of a file the run left incomplete. A line is given exactly when a rule is named,
// begins with "💡 " and holds no line break; exit code 0 gives none; the incomplete file
// adds its sentence or nothing, and always its sentence for the file tools (every tool
// but the downloader) when their output names no file, never for a download whose output
// names no destination; and the names and metadata that ffmpeg echoes (an input's name,
// an indented tag) never change the rule.

#include "fuzz_require.h"
#include "core/jobs/explanations.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

using namespace corvalo::explain;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const Tool tool = (data[0] & 8) != 0 ? Tool::MediaInfo : Tool(data[0] & 3);
    const bool proxy = (data[0] & 4) != 0;
    const int exitCode = data[1];
    const QByteArray rest(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    const qsizetype cut = rest.indexOf('\xff');
    const QString output = QString::fromUtf8(cut < 0 ? rest : rest.left(cut));
    const QString incomplete = cut < 0 ? QString() : QString::fromUtf8(rest.mid(cut + 1));

    const ToolFailure failure{tool, exitCode, output, incomplete, proxy};
    const std::optional<QString> rule = ruleFor(failure);
    const std::optional<QString> line = forRun(failure);
    require(rule.has_value() == line.has_value());
    if (exitCode == 0)
        require(!line);
    if (line) {
        require(ruleIds().contains(*rule));
        require(line->startsWith(QStringLiteral("💡 ")));
        require(!line->contains(u'\n'));
        const QString bare = *forRun({tool, exitCode, output, {}, proxy});
        const bool named = *line == bare + incompleteSentence(incomplete);
        require(*line == bare || named);
        if (!incomplete.isEmpty() && namedOutputs(tool, output).isEmpty())
            require(named == (tool != Tool::Downloader));
    }

    // The output with names and metadata echoed before it, as ffmpeg dumps its input.
    QString echoed = output.left(200);
    echoed.replace(u'\n', u' ').replace(u'\r', u' ');
    const QString dump = QStringLiteral("Input #0, matroska,webm, from '%1':\n  Metadata:\n    title           : %1\n")
                             .arg(echoed);
    require(ruleFor({tool, exitCode, dump + output, {}, proxy}) == rule);
    return 0;
}
