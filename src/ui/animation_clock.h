#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

namespace corvalo {

// Drives a small looping animation (a spinner's turn, a busy bar's slide): while
// running it repaints its widget about thirty times a second, and phase() tells how far
// the current loop is. Thirty frames are smooth for an indicator this size and cost
// half the paints of the sixty that Qt's animations run at; a stopped clock wakes
// nothing, so an idle window uses no processor time.
class AnimationClock : public QObject
{
    Q_OBJECT
public:
    static constexpr int frameMilliseconds = 33;

    // Each frame calls `draw`, by default an update of the whole widget.
    AnimationClock(QWidget *widget, int loopMilliseconds, std::function<void()> draw = {});

    void start();
    void stop();
    bool isRunning() const { return m_frames.isActive(); }
    // From 0 to 1 through each loop; 0 while stopped.
    qreal phase() const;

private:
    int m_loop;
    QTimer m_frames;
    QElapsedTimer m_since;
};

} // namespace corvalo
