// The content of an announce address file the user picks, through the decoder that
// accepts strict UTF-8 and trims it.

#include "fuzz_require.h"
#include "core/release/announce_url_state.h"

#include "core/paths.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

using namespace corvalo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QString> text = decodeAnnounceFile(bytes);
    if (!text)
        return 0;
    // An accepted file comes back trimmed, and as a part of what the file held.
    require(trimmed(*text) == *text);
    require(QString::fromUtf8(bytes).contains(*text));
    return 0;
}
