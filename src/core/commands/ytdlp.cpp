#include "core/commands/ytdlp.h"

namespace corvalo::commands {

QStringList download(const DownloadOptions &options)
{
    QStringList arguments = runIn(options.folder, downloadsFolder, ytdlpImage);
    if (!options.proxy.isEmpty())
        arguments += {QStringLiteral("--proxy"), options.proxy};
    if (options.audioOnly) {
        arguments += {QStringLiteral("-x"), QStringLiteral("--audio-format"), QStringLiteral("mp3")};
    } else {
        if (options.maxHeight > 0)
            arguments += {QStringLiteral("-f"),
                          QStringLiteral("bestvideo[height<=%1]+bestaudio/best").arg(options.maxHeight)};
        if (!options.remuxTo.isEmpty())
            arguments += {QStringLiteral("--remux-video"), options.remuxTo};
    }
    arguments += {QStringLiteral("--restrict-filenames"), QStringLiteral("-o"),
                  downloadsFolder + QStringLiteral("/%(title)s_[%(id)s].%(ext)s"), QStringLiteral("--"),
                  options.address};
    return arguments;
}

} // namespace corvalo::commands
