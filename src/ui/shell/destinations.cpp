/*
 * Keeps one fixed table that pairs each rail entry with a function building its screen. A row's
 * position is the destination index: railDestinations() copies the entries in that order, and
 * destinationOfTool() returns positions as plain numbers.
 */
#include "ui/shell/destinations.h"

#include "core/services.h"
#include "ui/screens/batch_screen.h"
#include "ui/screens/converter_screen.h"
#include "ui/screens/mediainfo_screen.h"
#include "ui/screens/poster/poster_screen.h"
#include "ui/screens/thumbnail/thumbnail_screen.h"
#include "ui/screens/torrent_screen.h"
#include "ui/screens/ytd_screen.h"

namespace corvalo {

namespace {
// Each instantiation is a plain function that fits ToolScreen::make. The screen gets no parent
// here; the layout it is added to adopts it.
template<class Screen>
QWidget *make(Services &services)
{
    return new Screen(services);
}
} // namespace

const std::array<ToolScreen, destinationCount> &toolScreens()
{
    // Built on the first call and shared afterwards. Moving a row means changing the numbers in
    // destinationOfTool() too.
    static const std::array<ToolScreen, destinationCount> table{{
        {{QStringLiteral("download_tray"), QStringLiteral("YTD Proxy")}, &make<YtdScreen>},
        {{QStringLiteral("image"), QStringLiteral("Thumbnails")}, &make<ThumbnailScreen>},
        {{QStringLiteral("share"), QStringLiteral("mktorrent")}, &make<TorrentScreen>},
        {{QStringLiteral("palette"), QStringLiteral("Poster")}, &make<PosterScreen>},
        {{QStringLiteral("rocket_launch"), QStringLiteral("Auto Batch")}, &make<BatchScreen>},
        {{QStringLiteral("sync"), QStringLiteral("Converter")}, &make<ConverterScreen>},
        {{QStringLiteral("media_info"), QStringLiteral("MediaInfo")}, &make<MediaInfoScreen>},
    }};
    return table;
}

int destinationOfTool(const QString &tool)
{
    // The screens whose work an earlier session can leave to go on with.
    if (tool == QLatin1String("downloader"))
        return 0;
    if (tool == QLatin1String("batch"))
        return 4;
    // Callers must test for this before makeToolScreen(), where at() throws on such an index.
    return -1;
}

QList<Destination> railDestinations()
{
    QList<Destination> list;
    for (const ToolScreen &screen : toolScreens())
        list.append(screen.destination);
    return list;
}

} // namespace corvalo
