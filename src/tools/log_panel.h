#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPropertyAnimation;

namespace corvalo {

class LiveLog;
class ScrollController;

// The terminal-like panel under a bold caption that shows a LiveLog. It lays out only
// the lines in view (a read-only plain-text document, one block per log line), so a
// log of many thousand lines stays cheap. Changes of the log are applied together
// before the next frame: a burst of appends and replacements costs one layout pass.
class LogPanel : public QWidget
{
    Q_OBJECT
public:
    using LineColour = std::function<QColor(const QString &line)>;

    LogPanel(LiveLog *log, ScrollController *scroll, const QString &caption, LineColour colour,
             QWidget *parent = nullptr);
    ~LogPanel() override;

    // One colour for every line.
    static LineColour uniform(QColor colour);
    // The batch screen's rule: green with "✅", else red with "❌", else light purple.
    static LineColour byOutcome();

    static QColor green();
    static QColor orange();
    static QColor red();
    static QColor lightPurple();

    // Applies pending log changes now.
    void flush();
    // Animates the list to its end as laid out now, over 200 ms, easing out.
    void animateToEnd();

    QPlainTextEdit *view() const { return m_view; }

private:
    void scheduleFlush();
    void onLogShrunk();

    QPointer<LiveLog> m_log;
    QPointer<ScrollController> m_scroll;
    LineColour m_colour;
    QLabel *m_caption = nullptr;
    QPlainTextEdit *m_view = nullptr;
    QPropertyAnimation *m_animation = nullptr;
    qsizetype m_shown = 0;  // lines of the log that the document holds
    qsizetype m_stable = 0; // leading lines of the document still equal to the log's
    bool m_flushPending = false;
};

} // namespace corvalo
