#include "core/jobs/progress.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace corvalo::progress {

namespace {

// The longest line kept between chunks. Report and header lines of both tools are far
// shorter; anything longer (ffmpeg's build configuration, garbage) is no report.
constexpr qsizetype longestLine = 4096;

void keep(LineTail &tail, QStringView piece)
{
    if (tail.overlong || piece.isEmpty())
        return;
    if (tail.text.size() + piece.size() > longestLine) {
        tail.overlong = true;
        tail.text.resize(0);
        return;
    }
    tail.text.append(piece);
}

// Calls `onLine` with every line the chunk completes, the tail kept from earlier chunks
// in front of the first one, and keeps the chunk's unfinished end. Empty lines are skipped.
template<typename OnLine>
void forEachLine(LineTail &tail, QStringView chunk, OnLine &&onLine)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        if (chunk[i] != u'\n' && chunk[i] != u'\r')
            continue;
        const QStringView piece = chunk.sliced(start, i - start);
        if (tail.text.isEmpty() && !tail.overlong) {
            if (!piece.isEmpty() && piece.size() <= longestLine)
                onLine(piece);
        } else {
            keep(tail, piece);
            if (!tail.overlong)
                onLine(QStringView(tail.text));
        }
        tail.text.resize(0);
        tail.overlong = false;
        start = i + 1;
    }
    keep(tail, chunk.sliced(start));
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

std::optional<double> finite(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

// A decimal number as the tools print it ("2.5", "3.15e+03", "42"), nothing around it.
std::optional<double> number(QStringView text)
{
    if (text.isEmpty() || !(isDigit(text.front()) || text.front() == u'.'))
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return finite(value);
}

// Digits only, read as a whole number of units; empty or anything else is no number.
std::optional<double> digits(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    double value = 0;
    for (const QChar c : text) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return finite(value);
}

// ffmpeg's clock: "[-]H:MM:SS[.ff]" with any number of hour digits, in seconds.
std::optional<double> ffmpegClock(QStringView text)
{
    const bool negative = text.startsWith(u'-');
    if (negative)
        text = text.sliced(1);
    const qsizetype firstColon = text.indexOf(u':');
    if (firstColon < 0)
        return std::nullopt;
    const QStringView rest = text.sliced(firstColon + 1);
    // "MM:SS" and then, if any, a fraction of a second.
    if (rest.size() < 5 || rest[2] != u':' || (rest.size() > 5 && rest[5] != u'.'))
        return std::nullopt;
    const std::optional<double> hours = digits(text.first(firstColon));
    const std::optional<double> minutes = digits(rest.first(2));
    const std::optional<double> seconds = digits(rest.sliced(3, 2));
    if (!hours || !minutes || !seconds || *minutes >= 60 || *seconds >= 60)
        return std::nullopt;
    double fraction = 0;
    if (rest.size() > 5) {
        const QStringView fractionDigits = rest.sliced(6);
        if (fractionDigits.isEmpty())
            return std::nullopt;
        double scale = 1;
        for (const QChar c : fractionDigits) {
            if (!isDigit(c))
                return std::nullopt;
            scale /= 10;
            fraction += (c.unicode() - u'0') * scale;
        }
    }
    const std::optional<double> total = finite(*hours * 3600 + *minutes * 60 + *seconds + fraction);
    if (!total)
        return std::nullopt;
    return negative ? -*total : *total;
}

// yt-dlp's clock: "MM:SS", "H:MM:SS" or "D:HH:MM:SS", in seconds.
std::optional<double> ytdlpClock(QStringView text)
{
    const QList<QStringView> fields = text.split(u':');
    if (fields.size() < 2 || fields.size() > 4)
        return std::nullopt;
    double total = 0;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const std::optional<double> value = digits(fields[i]);
        if (!value)
            return std::nullopt;
        const double unitsPerLarger = (fields.size() == 4 && i == 1) ? 24 : 60;
        total = total * unitsPerLarger + *value;
    }
    return finite(total);
}

// The value of a "key=value" field of a line, the spaces after "=" skipped
// ("speed=   4x" gives "4x"); the key starts the line or follows a space.
std::optional<QStringView> field(QStringView line, QStringView key)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype at = line.indexOf(key, from);
        if (at < 0)
            return std::nullopt;
        from = at + key.size();
        if (at > 0 && !isSpace(line[at - 1]))
            continue;
        qsizetype start = from;
        while (start < line.size() && isSpace(line[start]))
            ++start;
        qsizetype end = start;
        while (end < line.size() && !isSpace(line[end]))
            ++end;
        return line.sliced(start, end - start);
    }
}

// The words of a line, split at runs of spaces.
QList<QStringView> words(QStringView text)
{
    QList<QStringView> result;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i]))
            ++i;
        const qsizetype start = i;
        while (i < text.size() && !isSpace(text[i]))
            ++i;
        if (i > start)
            result.append(text.sliced(start, i - start));
    }
    return result;
}

// An amount of data as yt-dlp prints it: "1.00KiB", "1023.00KiB", "5.12MiB", "512B".
bool isSize(QStringView word)
{
    qsizetype i = 0;
    while (i < word.size() && (isDigit(word[i]) || word[i] == u'.'))
        ++i;
    if (i == 0 || !number(word.first(i)))
        return false;
    const QStringView unit = word.sliced(i);
    static const QStringView units[] = {u"B",  u"KiB", u"MiB", u"GiB", u"TiB", u"PiB",
                                        u"KB", u"MB",  u"GB",  u"TB",  u"PB",  u"bytes"};
    return std::any_of(std::begin(units), std::end(units), [&](QStringView known) { return unit == known; });
}

double clampedPercent(double value)
{
    return std::clamp(value, 0.0, 100.0);
}

} // namespace

std::optional<Reading> FfmpegReader::feed(QStringView chunk)
{
    std::optional<Reading> newest;
    forEachLine(m_tail, chunk, [&](QStringView rawLine) {
        const QStringView line = rawLine.trimmed();
        static constexpr QStringView durationKey = u"Duration:";
        if (line.startsWith(durationKey)) {
            const std::optional<QStringView> value = field(line, durationKey);
            const std::optional<double> seconds = value ? ffmpegClock(value->chopped(value->endsWith(u',') ? 1 : 0))
                                                        : std::nullopt;
            if (seconds && *seconds > 0)
                m_length = std::max(m_length.value_or(0.0), *seconds);
            return;
        }

        const std::optional<QStringView> timeText = field(line, u"time=");
        if (!timeText)
            return;
        if (*timeText == u"N/A") {
            newest = Reading{};
            return;
        }
        const std::optional<double> time = ffmpegClock(*timeText);
        if (!time)
            return;

        Reading reading;
        if (m_length) {
            const double reached = std::clamp(*time, 0.0, *m_length);
            reading.percent = clampedPercent(reached / *m_length * 100);
            const std::optional<QStringView> speedText = field(line, u"speed=");
            if (speedText && speedText->endsWith(u'x')) {
                const std::optional<double> speed = number(speedText->chopped(1));
                if (speed && *speed > 0)
                    reading.secondsLeft = finite((*m_length - reached) / *speed);
            }
        }
        newest = reading;
    });
    return newest;
}

std::optional<Reading> ytdlpReading(QStringView rawLine)
{
    static constexpr QStringView marker = u"[download]";
    const QStringView line = rawLine.trimmed();
    if (!line.startsWith(marker))
        return std::nullopt;
    const QList<QStringView> parts = words(line.sliced(marker.size()));
    if (parts.isEmpty())
        return std::nullopt;

    Reading reading;
    const QStringView first = parts.front();
    if (first.endsWith(u'%')) {
        // "Unknown%" or the like: a report of a download whose share is not known.
        if (const std::optional<double> share = number(first.chopped(1)))
            reading.percent = clampedPercent(*share);
    } else if (!(isSize(first) && parts.size() > 1 && parts[1] == u"at")) {
        return std::nullopt;
    }
    // The time in brackets after a download of unknown size is the time spent; only
    // "ETA" gives the time left, and the closing "in" line says the download is done.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (parts[i] == u"ETA" && i + 1 < parts.size()) {
            reading.secondsLeft = ytdlpClock(parts[i + 1]);
            break;
        }
        if (parts[i] == u"in" && reading.percent) {
            reading.secondsLeft = 0.0;
            break;
        }
    }
    return reading;
}

std::optional<Reading> YtdlpReader::feed(QStringView chunk)
{
    std::optional<Reading> newest;
    forEachLine(m_tail, chunk, [&](QStringView line) {
        if (const std::optional<Reading> reading = ytdlpReading(line))
            newest = reading;
    });
    return newest;
}

Reading countReading(int done, int total, double elapsedSeconds)
{
    if (total <= 0)
        return {};
    const int finished = std::clamp(done, 0, total);
    Reading reading;
    reading.percent = clampedPercent(100.0 * finished / total);
    if (finished > 0 && std::isfinite(elapsedSeconds) && elapsedSeconds >= 0)
        reading.secondsLeft = finite(elapsedSeconds / finished * (total - finished));
    return reading;
}

QString percentText(const Reading &reading)
{
    if (!reading.percent || !std::isfinite(*reading.percent))
        return {};
    // A hair of rounding noise must not show 41% for a share that is 42.
    const int whole = int(std::floor(clampedPercent(*reading.percent) + 1e-9));
    return QString::number(whole) + u'%';
}

namespace {
// "1:05", or "2:03:07" from an hour on.
QString clockText(qint64 total)
{
    const qint64 hours = total / 3600;
    const qint64 minutes = total / 60 % 60;
    const qint64 seconds = total % 60;
    if (hours > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(seconds, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0'));
}
} // namespace

QString timeLeftText(const Reading &reading)
{
    if (!reading.secondsLeft || !std::isfinite(*reading.secondsLeft) || *reading.secondsLeft < 0)
        return {};
    // Past a hundred thousand hours the figure says nothing more; it only has to stay whole.
    const qint64 total = std::llround(std::min(*reading.secondsLeft, 100000.0 * 3600));
    return QStringLiteral("เหลือ ") + clockText(total);
}

QString elapsedText(qint64 milliseconds)
{
    return QStringLiteral("ทำมาแล้ว ") + clockText(std::max<qint64>(milliseconds, 0) / 1000);
}

QString progressText(const JobProgress &progress)
{
    const Reading reading{progress.percent, progress.secondsLeft};
    QStringList parts;
    if (!progress.position.isEmpty())
        parts.append(progress.position);
    for (const QString &part : {percentText(reading), timeLeftText(reading)}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral(" · "));
}

} // namespace corvalo::progress
