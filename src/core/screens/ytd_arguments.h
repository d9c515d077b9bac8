#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The downloader's queue and the argument list of one address, computed from the values
// of a run alone, without side effects.
namespace corvalo::ytd {

inline const QString bestQuality = QStringLiteral("Best (ดีที่สุดเท่าที่มี)");
inline const QString audioOnlyQuality = QStringLiteral("Audio Only (MP3)");
inline const QString defaultFormat = QStringLiteral("Default (ตามต้นฉบับ)");

// The quality drop-down's items, in order.
QStringList qualities();
// The container drop-down's items, in order.
QStringList formats();

// The addresses of a run: the lines of the address text, trimmed, blank ones dropped,
// order and duplicates kept.
QStringList downloadQueue(const QString &addressText);

// What an address's private folder holds for its run: its host path (empty when the
// address needs none) and whether the copy of the cookies file is in it.
struct PrivateFiles
{
    QString folder;
    bool cookies = false;
};

// The argument list of one address: the drop-downs' choices read as the downloader's
// options ("1080p" limits the height, "Audio Only (MP3)" takes the sound alone and
// re-wraps nothing, "MP4" and "MKV" re-wrap the video), handed to commands::download.
QStringList ytdArguments(const QString &outputDirectory, const QString &proxy, const QString &quality,
                         const QString &format, const QString &address, const PrivateFiles &privateFiles = {});

// The run that asks the downloader, with the same options, which file an address's
// download would write, without downloading: `downloadArguments` (those of
// ytdArguments) with "--print filename" before the address. It prints that file's path
// alone on its standard output.
QStringList nameArguments(QStringList downloadArguments);

// The lines the downloader's screen shows when a download waits for another that writes
// the same file into the same folder, and when it asks which file that is.
QString waitingLine(qsizetype k, const QString &stem);
QString namingLine(qsizetype k);

// The proxy's address as the screen shows it while it is not being edited: a password in
// it as "••••••" ("http://me:••••••@host:8080"), which tells neither it nor its length.
QString proxyShown(const QString &proxy);

// The summary of a queue in which `failed` of `total` addresses failed (the log's closing
// line counts them all): "⚠️ ดาวน์โหลดเสร็จ 2 จาก 3 รายการ,
// ล้มเหลว 1".
QString failedSummary(qsizetype total, qsizetype failed);

} // namespace corvalo::ytd
