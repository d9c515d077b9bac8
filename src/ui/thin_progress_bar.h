#pragma once

#include <QProgressBar>

namespace corvalo {

class AnimationClock;

// A thin progress bar drawn flat in the theme's colours: a track, the part done, and
// while nothing is measurable (minimum equal to maximum) a short segment that slides
// along it. It stays a QProgressBar for assistive technology. The style's own bar draws
// moving stripes sixty times a second, which costs a busy job more processor time than
// everything else on the screen together; this one repaints a few pixels' height, and
// only while busy, thirty times a second.
class ThinProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit ThinProgressBar(QWidget *parent = nullptr);

    bool isBusy() const { return minimum() == maximum(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void animateWhenBusy();

    AnimationClock *m_slide;
};

} // namespace corvalo
