#include "shell/destinations.h"

#include "app/services.h"
#include "screens/batch_screen.h"
#include "screens/torrent_screen.h"
#include "screens/poster_screen.h"
#include "screens/thumbnail_screen.h"
#include "screens/converter_screen.h"
#include "screens/ytd_screen.h"

#include <QWidget>

namespace corvalo {

Destination destination(int index)
{
    switch (index) {
    case 0: return {QStringLiteral("download_tray"), QStringLiteral("YTD Proxy")};
    case 1: return {QStringLiteral("image"), QStringLiteral("Thumbnails")};
    case 2: return {QStringLiteral("share"), QStringLiteral("mktorrent")};
    case 3: return {QStringLiteral("palette"), QStringLiteral("Poster")};
    case 4: return {QStringLiteral("rocket_launch"), QStringLiteral("Auto Batch")};
    case 5: return {QStringLiteral("sync"), QStringLiteral("Converter")};
    }
    return {};
}

QWidget *makeToolScreen(int index, Services &services)
{
    switch (index) {
    case 0: return new YtdScreen(services);
    case 1: return new ThumbnailScreen(services);
    case 2: return new TorrentScreen(services);
    case 3: return new PosterScreen(services);
    case 4: return new BatchScreen(services);
    case 5: return new ConverterScreen(services);
    }
    Q_ASSERT_X(false, "makeToolScreen", "no such destination");
    return new QWidget;
}

} // namespace corvalo
