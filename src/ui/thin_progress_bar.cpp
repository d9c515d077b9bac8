#include "ui/thin_progress_bar.h"

#include "ui/animation_clock.h"
#include "ui/theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace corvalo {

ThinProgressBar::ThinProgressBar(QWidget *parent)
    : QProgressBar(parent)
    , m_slide(new AnimationClock(this, 1200))
{
    setTextVisible(false);
}

void ThinProgressBar::animateWhenBusy()
{
    const bool run = isBusy() && isVisible();
    if (run)
        m_slide->start();
    else
        m_slide->stop();
}

void ThinProgressBar::paintEvent(QPaintEvent *)
{
    // No signal says when the range makes the bar busy or measurable again; a change of
    // range repaints it, so the slide starts and stops here.
    animateWhenBusy();
    QPainter painter(this);
    const QRect track = rect();
    painter.fillRect(track, theme::surfaceHigh());
    const int width = track.width();
    QRect done;
    if (isBusy()) {
        const int length = std::max(1, width / 4);
        const double at = m_slide->phase();
        const int left = int(std::lround(at * (width + length))) - length;
        done = QRect(left, track.top(), length, track.height()).intersected(track);
    } else if (maximum() > minimum()) {
        const double share = double(value() - minimum()) / double(maximum() - minimum());
        done = QRect(track.left(), track.top(), int(std::lround(std::clamp(share, 0.0, 1.0) * width)), track.height());
    }
    if (!done.isEmpty())
        painter.fillRect(done, theme::primary());
}

void ThinProgressBar::showEvent(QShowEvent *event)
{
    QProgressBar::showEvent(event);
    animateWhenBusy();
}

void ThinProgressBar::hideEvent(QHideEvent *event)
{
    QProgressBar::hideEvent(event);
    animateWhenBusy();
}

} // namespace corvalo
