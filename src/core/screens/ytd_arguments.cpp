#include "core/screens/ytd_arguments.h"

#include "core/paths.h"
#include "core/commands/ytdlp.h"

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

QStringList ytdArguments(const QString &outputDirectory, const QString &proxy, const QString &quality,
                         const QString &format, const QString &address, const PrivateFiles &privateFiles)
{
    commands::DownloadOptions options{.folder = outputDirectory,
                                      .proxy = proxy,
                                      .address = address,
                                      .privateFolder = privateFiles.folder,
                                      .cookies = privateFiles.cookies};
    options.audioOnly = quality == audioOnlyQuality;
    for (const int height : {1080, 720, 480}) {
        if (quality == QString::number(height) + u'p')
            options.maxHeight = height;
    }
    if (format == QLatin1String("MP4") || format == QLatin1String("MKV"))
        options.remuxTo = format.toLower();
    return commands::download(options);
}

QStringList nameArguments(QStringList downloadArguments)
{
    // The address follows "--", the last option's end.
    const qsizetype end = downloadArguments.lastIndexOf(QStringLiteral("--"));
    const qsizetype at = end < 0 ? downloadArguments.size() - 1 : end;
    downloadArguments.insert(at, QStringLiteral("filename"));
    downloadArguments.insert(at, QStringLiteral("--print"));
    return downloadArguments;
}

QString waitingLine(qsizetype k, const QString &stem)
{
    return QStringLiteral("⏳ คิวที่ %1 รอก่อน: อีกงานหนึ่งกำลังดาวน์โหลดไฟล์เดียวกัน (%2) ลงโฟลเดอร์นี้ "
                          "จะเริ่มเมื่องานนั้นจบ")
        .arg(k)
        .arg(stem);
}

QString namingLine(qsizetype k)
{
    return QStringLiteral("🔎 คิวที่ %1: มีอีกงานกำลังดาวน์โหลดลงโฟลเดอร์นี้ ตรวจชื่อไฟล์ก่อนเริ่ม").arg(k);
}

QString proxyShown(const QString &proxy)
{
    // user:password@ stands between the scheme's "://" and the last "@".
    const qsizetype scheme = proxy.indexOf(QStringLiteral("://"));
    const qsizetype start = scheme < 0 ? 0 : scheme + 3;
    const qsizetype at = proxy.lastIndexOf(u'@');
    const qsizetype colon = proxy.indexOf(u':', start);
    if (at < start || colon < 0 || colon > at)
        return proxy;
    return proxy.left(colon + 1) + QStringLiteral("••••••") + proxy.mid(at);
}

QString failedSummary(qsizetype total, qsizetype failed)
{
    return QStringLiteral(
               "⚠️ ดาวน์โหลดเสร็จ %1 จาก %2 รายการ, ล้มเหลว %3")
        .arg(total - failed)
        .arg(total)
        .arg(failed);
}

} // namespace corvalo::ytd
