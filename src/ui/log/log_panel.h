#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;

namespace corvalo {

class LiveLog;
class LogView;
class LogScreenState;

// The terminal-like panel under a bold caption that shows a LiveLog: near-black,
// "Courier" 13, long lines wrapped, lines laid out only as they come into view.
class LogPanel : public QWidget
{
    Q_OBJECT
public:
    using LineColour = std::function<QColor(const QString &line)>;

    // A panel of `state`'s log that answers its requests to scroll to the end.
    LogPanel(LogScreenState *state, const QString &caption, LineColour colour, QWidget *parent = nullptr);
    LogPanel(LiveLog *log, const QString &caption, LineColour colour, QWidget *parent = nullptr);
    ~LogPanel() override;

    // One colour for every line.
    static LineColour uniform(QColor colour);
    // The batch screen's rule: green with "✅", else red with "❌", else light purple.
    static LineColour byOutcome();

    static QColor green();
    static QColor orange();
    static QColor red();
    static QColor lightPurple();

    // Animates the list to its end as laid out now, over 200 ms, easing out, at thirty
    // frames a second (each frame draws the whole visible log).
    void animateToEnd();
    // Once the next frame has been drawn: animates to the end if the panel is shown;
    // otherwise nothing. The last animation started governs.
    void scrollToBottom();

    LogView *view() const { return m_view; }

private:
    QLabel *m_caption = nullptr;
    LogView *m_view = nullptr;
    void glide();

    QTimer m_glide; // the animation's frames
    QElapsedTimer m_glideTime;
    int m_glideFrom = 0;
};

} // namespace corvalo
