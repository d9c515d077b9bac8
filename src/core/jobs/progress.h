#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace corvalo {

// How far a running job is, as its bar shows it: a percentage when the tool reports one
// (else the bar is busy), the seconds left when known, and the queue position ("[2/5]")
// when the job works through several items.
struct JobProgress
{
    std::optional<double> percent;
    std::optional<double> secondsLeft;
    QString position;

    bool operator==(const JobProgress &other) const = default;
};

} // namespace corvalo

// Progress of a tool run, read from the same output its log receives: how far it has come
// and how long it still needs. The readers take the output in chunks as they arrive from
// the process (a chunk may end inside a line or hold several lines; "\r" and "\n" both end
// a line) and only ever read whole lines, so the readings do not depend on where the
// chunks were cut. Pure: no I/O, no signals; linear in the output; never a percent outside
// 0..100 and never NaN or infinity, whatever the output holds.
namespace corvalo::progress {

// What one report says: how far (0..100), when measurable, and the seconds left, when
// known. No percent means busy: the run goes on but its end cannot be told.
struct Reading
{
    std::optional<double> percent;
    std::optional<double> secondsLeft;

    friend bool operator==(const Reading &, const Reading &) = default;
};

// The unfinished last line of the chunks so far; a line too long to be a report of either
// tool is dropped whole.
struct LineTail
{
    QString text;
    bool overlong = false;
};

// ffmpeg's standard error. The length of the input comes from its header
// ("  Duration: 00:01:02.50, start: ...", "Duration: N/A" when the input has none; of
// several inputs the longest), each report from a status line
// ("frame=  500 fps=100 ... time=00:00:10.00 bitrate=... speed=2.5x"). The percent is the
// time reached of the length (a negative time counts as 0, a time past the length as
// 100); the time left is the rest of the length at the reported speed, when it is above
// 0. A report with "time=N/A" or before a known length is busy.
class FfmpegReader
{
public:
    // Feeds one chunk; yields the newest reading that the chunk completed, if any.
    std::optional<Reading> feed(QStringView chunk);

    // The input's length in seconds, once the header gave one.
    std::optional<double> length() const { return m_length; }

private:
    LineTail m_tail;
    std::optional<double> m_length;
};

// yt-dlp's standard output: "[download]  42.0% of ~  10.00MiB at  1.00MiB/s ETA 00:05"
// (also "of 10.00MiB", "ETA Unknown", the ETA as MM:SS or H:MM:SS), the closing
// "[download] 100% of 10.00MiB in 00:00:01 at 5MiB/s" (nothing left), and, when the
// server gives no size, "[download]    1.00MiB at  500KiB/s (00:00:02)", which is busy:
// the time in brackets is the time spent, not the time left. Other lines are no reports.
// Without "--newline" yt-dlp starts each report with "\r" and leaves it open, so a report
// is read when the next one (or the closing line, which ends with "\n") arrives.
class YtdlpReader
{
public:
    // Feeds one chunk; yields the newest reading that the chunk completed, if any.
    std::optional<Reading> feed(QStringView chunk);

private:
    LineTail m_tail;
};

// The reading of one line of yt-dlp's standard output (as above), when it is a report.
std::optional<Reading> ytdlpReading(QStringView line);

// The reading of a run of counted steps (16 stills, 3 steps for each of several videos):
// the share of the steps done, and the time left at the average time of a finished step.
// `done` is taken within 0..total; no steps (total <= 0) is busy, and nothing is known of
// the time left before the first step is done.
Reading countReading(int done, int total, double elapsedSeconds);

// "42%" (rounded down, so 100% means done); empty when busy.
QString percentText(const Reading &reading);
// "เหลือ 1:05" under an hour, "เหลือ 1:02:03" from an hour on (rounded to the second);
// empty when unknown.
QString timeLeftText(const Reading &reading);
// How long a job has run: "ทำมาแล้ว 1:05" (hours as in timeLeftText when there are some).
QString elapsedText(qint64 milliseconds);
// A job's progress as its bar's text: the queue position, the percentage and the time
// left, those that are known, joined by " · ".
QString progressText(const JobProgress &progress);

} // namespace corvalo::progress
