// The readers of a fetch: a pull's output (either client) cut into chunks at arbitrary
// places, and the engine's inspect answer.
//
// Input: the output as UTF-8, cut into chunks at every 0xFF byte (never part of UTF-8).
// Each reading stays in range, and the newest reading does not depend on the cuts: the
// chunks fed as they come, joined into one, and a character at a time end on the same
// reading. The last line, its reason, the failure line and the inspect reader take the
// same bytes without trouble.

#include "fuzz_require.h"
#include "core/jobs/image_fetch.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

using namespace corvalo;

namespace {

void requireSound(const progress::Reading &reading)
{
    if (reading.percent)
        require(std::isfinite(*reading.percent) && *reading.percent >= 0 && *reading.percent <= 100);
    require(!reading.secondsLeft);
}

std::optional<progress::Reading> feedAll(fetch::PullReader &reader, const QList<QString> &chunks)
{
    std::optional<progress::Reading> newest;
    for (const QString &chunk : chunks) {
        if (const std::optional<progress::Reading> reading = reader.feed(chunk)) {
            requireSound(*reading);
            newest = reading;
        }
    }
    return newest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray output(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<QString> chunks;
    QString whole;
    for (const QByteArray &piece : output.split('\xff')) {
        chunks.append(QString::fromUtf8(piece));
        whole += chunks.last();
    }

    fetch::PullReader asCut;
    const std::optional<progress::Reading> newest = feedAll(asCut, chunks);
    fetch::PullReader joined;
    require(feedAll(joined, {whole}) == newest);
    QList<QString> characters;
    for (const QChar c : whole)
        characters.append(QString(c));
    fetch::PullReader oneByOne;
    require(feedAll(oneByOne, characters) == newest);

    const QString last = fetch::lastLineOf(whole);
    require(!last.contains(u'\n') && !last.contains(u'\r'));
    require(fetch::failureText(QStringLiteral("kessaro/my-ffmpeg"), fetch::problemOf(last), last)
                .startsWith(QStringLiteral("ดาวน์โหลดเครื่องมือ kessaro/my-ffmpeg ไม่ได้")));

    if (const std::optional<fetch::ImageFacts> facts = fetch::parseInspect(output)) {
        require(!facts->id.isEmpty());
        (void)fetch::createdText(facts->created);
    }
    (void)fetch::createdText(whole);
    return 0;
}
