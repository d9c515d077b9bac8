#include "ui/animation_clock.h"

#include <QWidget>

namespace corvalo {

AnimationClock::AnimationClock(QWidget *widget, int loopMilliseconds, std::function<void()> draw)
    : QObject(widget)
    , m_loop(loopMilliseconds)
{
    m_frames.setInterval(frameMilliseconds);
    m_frames.setTimerType(Qt::PreciseTimer);
    if (!draw)
        draw = [widget] { widget->update(); };
    connect(&m_frames, &QTimer::timeout, widget, std::move(draw));
}

void AnimationClock::start()
{
    if (m_frames.isActive())
        return;
    m_since.start();
    m_frames.start();
}

void AnimationClock::stop()
{
    m_frames.stop();
    m_since.invalidate();
}

qreal AnimationClock::phase() const
{
    if (!m_since.isValid())
        return 0;
    return qreal(m_since.elapsed() % m_loop) / m_loop;
}

} // namespace corvalo
