// Tool output, cut into chunks at arbitrary places, through the progress readers that
// feed the progress bar and the time left.
//
// Input: the first byte picks the reader (ffmpeg's, yt-dlp's); the rest is the output as
// UTF-8, cut into chunks at every 0xFF byte (never part of UTF-8). Each reading stays in
// range and finite, and the newest reading does not depend on the cuts: the chunks fed as
// they come, joined into one, and a character at a time end on the same reading.

#include "fuzz_require.h"
#include "core/jobs/progress.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

using namespace corvalo::progress;

namespace {

void requireSound(const Reading &reading)
{
    if (reading.percent)
        require(std::isfinite(*reading.percent) && *reading.percent >= 0 && *reading.percent <= 100);
    if (reading.secondsLeft)
        require(std::isfinite(*reading.secondsLeft) && *reading.secondsLeft >= 0);
    // The texts shown for any reading are built without trouble.
    (void)percentText(reading);
    (void)timeLeftText(reading);
}

template<typename Reader>
void check(const QList<QString> &chunks)
{
    Reader asCut;
    std::optional<Reading> newestAsCut;
    QString whole;
    for (const QString &chunk : chunks) {
        if (const std::optional<Reading> reading = asCut.feed(chunk)) {
            requireSound(*reading);
            newestAsCut = reading;
        }
        whole += chunk;
    }

    Reader joined;
    const std::optional<Reading> newestJoined = joined.feed(whole);
    require(newestJoined == newestAsCut);

    Reader oneByOne;
    std::optional<Reading> newestOneByOne;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (const std::optional<Reading> reading = oneByOne.feed(QStringView(whole).sliced(i, 1)))
            newestOneByOne = reading;
    }
    require(newestOneByOne == newestAsCut);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray output(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QList<QString> chunks;
    for (const QByteArray &piece : output.split('\xff'))
        chunks.append(QString::fromUtf8(piece));

    if (data[0] % 2 == 0)
        check<FfmpegReader>(chunks);
    else
        check<YtdlpReader>(chunks);

    // Counted steps from the same bytes: any counts and any elapsed time.
    if (size >= 1 + 2 * sizeof(int) + sizeof(double)) {
        int done = 0;
        int total = 0;
        double elapsed = 0;
        std::memcpy(&done, data + 1, sizeof done);
        std::memcpy(&total, data + 1 + sizeof done, sizeof total);
        std::memcpy(&elapsed, data + 1 + 2 * sizeof done, sizeof elapsed);
        requireSound(countReading(done, total, elapsed));
    }
    return 0;
}
