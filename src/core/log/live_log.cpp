#include "core/log/live_log.h"

#include "core/paths.h"

#include <algorithm>

namespace corvalo {

LiveLog::LiveLog(QObject *parent)
    : QObject(parent)
{
}

void LiveLog::clear()
{
    m_lines.clear();
    Q_EMIT cleared();
}

void LiveLog::append(const QString &line)
{
    m_lines.append(line);
    Q_EMIT appended();
}

void LiveLog::removeLast()
{
    if (m_lines.isEmpty())
        return;
    m_lines.removeLast();
    Q_EMIT removedLast();
}

QStringList splitChunkLines(const QString &chunk)
{
    QStringList kept;
    for (QStringView piece : QStringView(chunk).split(u'\n')) {
        if (!isBlank(piece))
            kept.append(piece.toString());
    }
    return kept;
}

int appendChunkLines(LiveLog &log, const QString &chunk, const ProgressRule &rule)
{
    const QStringList pieces = splitChunkLines(chunk);
    for (const QString &piece : pieces) {
        const bool isProgress = std::any_of(rule.progressMarkers.cbegin(), rule.progressMarkers.cend(),
                                            [&](const QString &marker) { return piece.contains(marker); });
        if (isProgress && !log.isEmpty() && log.last().contains(rule.replaceableMarker))
            log.removeLast();
        log.append(piece);
    }
    return int(pieces.size());
}

} // namespace corvalo
