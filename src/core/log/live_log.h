#pragma once

#include <QObject>
#include <QStringList>

namespace corvalo {

// The ordered lines of a tool screen's log, oldest first, without a limit. A line may
// hold line breaks of its own when a screen appends a chunk whole. Views follow the
// signals; the log itself knows nothing of them.
class LiveLog : public QObject
{
    Q_OBJECT
public:
    explicit LiveLog(QObject *parent = nullptr);

    void clear();
    void append(const QString &line);
    // Removes the newest line; does nothing on an empty log.
    void removeLast();

    const QStringList &lines() const { return m_lines; }
    qsizetype size() const { return m_lines.size(); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    QString last() const { return m_lines.isEmpty() ? QString() : m_lines.constLast(); }

Q_SIGNALS:
    void cleared();
    void appended();
    void removedLast();

private:
    QStringList m_lines;
};

// Splits a chunk of tool output into log lines: the pieces between "\n" that are not
// blank, in order and untrimmed (a trailing carriage return stays).
QStringList splitChunkLines(const QString &chunk);

// Which lines stand for a tool's progress. A kept piece that holds any of
// `progressMarkers` replaces the newest log line when that line holds
// `replaceableMarker`, so a run of progress reports occupies one line.
struct ProgressRule
{
    QStringList progressMarkers;
    QString replaceableMarker;
};

// Splits a chunk and appends its lines, applying the progress rule. Returns the number
// of lines appended.
int appendChunkLines(LiveLog &log, const QString &chunk, const ProgressRule &rule = {});

} // namespace corvalo
