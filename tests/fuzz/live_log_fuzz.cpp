// Tool output as the screens receive it, cut into chunks at arbitrary places, through
// the rules that make log lines: the split into lines and the progress-line replacement.
//
// Input: the first byte picks the rule (none, ffmpeg's, yt-dlp's); the rest is the
// output as UTF-8, cut into chunks at every 0xFF byte (never part of UTF-8).

#include "fuzz_require.h"
#include "core/log/live_log.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

using namespace corvalo;

namespace {

const ProgressRule &ruleFor(std::uint8_t selector)
{
    static const ProgressRule none;
    static const ProgressRule ffmpeg{{QStringLiteral("frame="), QStringLiteral("size=")}, QStringLiteral("frame=")};
    static const ProgressRule download{{QStringLiteral("[download]")}, QStringLiteral("[download]")};
    switch (selector % 3) {
    case 1: return ffmpeg;
    case 2: return download;
    default: return none;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const ProgressRule &rule = ruleFor(data[0]);
    const QByteArray output(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    LiveLog log;
    for (const QByteArray &piece : output.split('\xff')) {
        const QString chunk = QString::fromUtf8(piece);
        const QStringList lines = splitChunkLines(chunk);
        for (const QString &line : lines)
            require(!line.contains(u'\n') && !line.trimmed().isEmpty() && chunk.contains(line));

        const qsizetype before = log.size();
        const int appended = appendChunkLines(log, chunk, rule);
        require(appended == lines.size());
        // A progress line takes the place of at most one line; every piece is kept.
        require(log.size() >= before && log.size() <= before + appended);
        if (appended > 0)
            require(log.last() == lines.last());
    }
    return 0;
}
