#pragma once

#include <QColor>
#include <QPushButton>
#include <QWidget>

namespace corvalo {

class AnimationClock;

// A circular progress indicator: an arc that turns while the widget is shown.
class Spinner : public QWidget
{
    Q_OBJECT
public:
    explicit Spinner(int size = 36, int stroke = 3, QColor colour = QColor(), QWidget *parent = nullptr);

    QSize sizeHint() const override;
    static void paintArc(QPainter &painter, const QRectF &box, int stroke, const QColor &colour, qreal angle);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_size;
    int m_stroke;
    QColor m_colour;
    AnimationClock *m_turn;
};

// A push button that, while busy, is disabled and shows a small white spinner
// (20 by 20, stroke 2) in place of its icon and a busy label. The spinner's frames are
// drawn by the button's own paint: a frame repaints the button and nothing else (setting
// an icon per frame would lay the whole window out again sixty times a second).
class BusyButton : public QPushButton
{
    Q_OBJECT
public:
    BusyButton(const QIcon &icon, const QString &label, QWidget *parent = nullptr);

    void setIdle(const QIcon &icon, const QString &label);
    void setBusy(bool busy, const QString &busyLabel = QString());
    bool isBusy() const { return m_busy; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon spinnerFrame() const;

    QString m_idleLabel;
    bool m_busy = false;
    AnimationClock *m_turn;
};

} // namespace corvalo
