#include "core/commands/ytdlp.h"

namespace corvalo::commands {

bool holdsCredentials(const QString &proxy)
{
    return proxy.contains(u'@');
}

QString withoutCredentials(const QString &proxy)
{
    if (!holdsCredentials(proxy))
        return proxy;
    // Everything between the scheme and the last "@" is the user name and password.
    const qsizetype scheme = proxy.indexOf(QStringLiteral("://"));
    const qsizetype at = proxy.lastIndexOf(u'@');
    return (scheme >= 0 && scheme < at ? proxy.left(scheme + 3) : QString()) + proxy.mid(at + 1);
}

QStringList download(const DownloadOptions &options)
{
    QStringList arguments = runIn(options.folder, downloadsFolder, ytdlpImage);
    if (!options.privateFolder.isEmpty()) {
        arguments.removeLast(); // the image follows every mount
        arguments += mountArguments(options.privateFolder, privateMount);
        arguments += ytdlpImage;
    }
    if (holdsCredentials(options.proxy))
        arguments += {QStringLiteral("--config-locations"), privateMount + u'/' + privateConfigName};
    else if (!options.proxy.isEmpty())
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
    // Without "--ignore-config" yt-dlp would also read a "yt-dlp.conf" from its working
    // folder and from its home and system configuration folders, and such a file may
    // hold "--exec" with any command. With it, only "--config-locations" is read.
    arguments += {QStringLiteral("--ignore-config"), QStringLiteral("--restrict-filenames"), QStringLiteral("-o"),
                  downloadsFolder + QStringLiteral("/%(title)s_[%(id)s].%(ext)s")};
    if (options.cookies)
        arguments += {QStringLiteral("--cookies"), privateMount + u'/' + cookiesCopyName};
    arguments += {QStringLiteral("--"), options.address};
    return arguments;
}

QByteArray privateConfig(const QString &proxy)
{
    // Inside single quotes the reader takes every character as it is, "#" and line
    // breaks included; a quote itself ends the quoted part, is given escaped, and
    // begins a new one.
    QString quoted = proxy;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return (QStringLiteral("# coding: utf-8\n--proxy '") + quoted + QStringLiteral("'\n")).toUtf8();
}

std::optional<QString> downloadDestination(const QString &line)
{
    static const QString destination = QStringLiteral("[download] Destination: ");
    static const QString done = QStringLiteral(" has already been downloaded");
    static const QString download = QStringLiteral("[download] ");
    // A report left open with "\r" can stand before it on the same line.
    const QString text = line.mid(line.lastIndexOf(u'\r', line.endsWith(u'\r') ? -2 : -1) + 1).trimmed();
    if (text.startsWith(destination))
        return text.mid(destination.size());
    if (text.startsWith(download) && text.endsWith(done))
        return text.mid(download.size(), text.size() - download.size() - done.size());
    return std::nullopt;
}

} // namespace corvalo::commands
