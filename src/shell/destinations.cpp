#include "shell/destinations.h"

#include "app/services.h"
#include "screens/batch_screen.h"
#include "screens/torrent_screen.h"
#include "screens/poster_screen.h"
#include "screens/thumbnail_screen.h"
#include "screens/converter_screen.h"
#include "screens/ytd_screen.h"

#include <QLabel>
#include <QVBoxLayout>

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

namespace {
// A plain page with the destination's label, for a screen that is not built yet.
QWidget *plainPage(int index)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(destination(index).label, page);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return page;
}
} // namespace

QWidget *makeToolScreen(int index, Services &services)
{
    Q_UNUSED(services);
    switch (index) {
    // Each tool screen takes its own line here: case N: return new XxxScreen(services);
    case 2: return new TorrentScreen(services);
    case 4: return new BatchScreen(services);
    case 1: return new ThumbnailScreen(services);
    case 3: return new PosterScreen(services);
    case 0: return new YtdScreen(services);
    case 5: return new ConverterScreen(services);
    default: return plainPage(index);
    }
}

} // namespace corvalo
