#include "shell/destinations.h"

#include "app/services.h"
#include "screens/batch_screen.h"
#include "screens/converter_screen.h"
#include "screens/poster_screen.h"
#include "screens/thumbnail_screen.h"
#include "screens/torrent_screen.h"
#include "screens/ytd_screen.h"

namespace corvalo {

namespace {
template<class Screen>
QWidget *make(Services &services)
{
    return new Screen(services);
}
} // namespace

const std::array<Destination, destinationCount> &destinations()
{
    static const std::array<Destination, destinationCount> table{{
        {QStringLiteral("download_tray"), QStringLiteral("YTD Proxy"), &make<YtdScreen>},
        {QStringLiteral("image"), QStringLiteral("Thumbnails"), &make<ThumbnailScreen>},
        {QStringLiteral("share"), QStringLiteral("mktorrent"), &make<TorrentScreen>},
        {QStringLiteral("palette"), QStringLiteral("Poster"), &make<PosterScreen>},
        {QStringLiteral("rocket_launch"), QStringLiteral("Auto Batch"), &make<BatchScreen>},
        {QStringLiteral("sync"), QStringLiteral("Converter"), &make<ConverterScreen>},
    }};
    return table;
}

} // namespace corvalo
