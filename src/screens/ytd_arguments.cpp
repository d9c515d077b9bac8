#include "screens/ytd_arguments.h"

#include "common/paths.h"
#include "tools/tool_arguments.h"

namespace corvalo::ytd {

QStringList qualities()
{
    return {bestQuality, QStringLiteral("1080p"), QStringLiteral("720p"), QStringLiteral("480p"), audioOnlyQuality};
}

QStringList formats()
{
    return {defaultFormat, QStringLiteral("MP4"), QStringLiteral("MKV")};
}

QStringList downloadQueue(const QString &addressText)
{
    QStringList queue;
    for (const QString &line : addressText.split(u'\n')) {
        const QString address = trimmed(line);
        if (!address.isEmpty())
            queue.append(address);
    }
    return queue;
}

namespace {
QStringList qualityArguments(const QString &quality)
{
    if (quality == audioOnlyQuality)
        return {QStringLiteral("-x"), QStringLiteral("--audio-format"), QStringLiteral("mp3")};
    for (const char *height : {"1080", "720", "480"}) {
        if (quality == QLatin1String(height) + u'p')
            return {QStringLiteral("-f"),
                    QStringLiteral("bestvideo[height<=%1]+bestaudio/best").arg(QLatin1String(height))};
    }
    return {};
}

QStringList containerArguments(const QString &quality, const QString &format)
{
    if (quality == audioOnlyQuality)
        return {};
    if (format == QLatin1String("MP4") || format == QLatin1String("MKV"))
        return {QStringLiteral("--remux-video"), format.toLower()};
    return {};
}
} // namespace

QStringList ytdArguments(const QString &outputDirectory, const QString &proxy, const QString &quality,
                         const QString &format, const QString &address)
{
    QStringList arguments{QStringLiteral("run"), QStringLiteral("--rm")};
    arguments += tools::mountArguments(outputDirectory, QStringLiteral("/downloads"));
    arguments.append(tools::ytdlpImage);
    if (!proxy.isEmpty())
        arguments += {QStringLiteral("--proxy"), proxy};
    arguments += qualityArguments(quality);
    arguments += containerArguments(quality, format);
    arguments += {QStringLiteral("--restrict-filenames"), QStringLiteral("-o"),
                  QStringLiteral("/downloads/%(title)s_[%(id)s].%(ext)s"), QStringLiteral("--"), address};
    return arguments;
}

} // namespace corvalo::ytd
