#pragma once

#include <QColor>
#include <QPixmap>
#include <QPushButton>
#include <QStyleOptionButton>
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
// (20 by 20, stroke 2) in place of its icon and a busy label. While busy the button is
// drawn once into a picture with an empty icon; each frame of the spinner repaints only
// the icon's place, from that picture and the arc (drawing the whole button through the
// style thirty times a second, or setting an icon per frame, which lays the window out
// again, would cost a running job far more).
class BusyButton : public QPushButton
{
    Q_OBJECT
public:
    BusyButton(const QIcon &icon, const QString &label, QWidget *parent = nullptr);

    void setIdle(const QIcon &icon, const QString &label);
    void setBusy(bool busy, const QString &busyLabel = QString());
    bool isBusy() const { return m_busy; }
    // Where the spinner turns: the place the style gives the button's icon.
    QRect spinnerRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // What the busy picture was drawn for; another key draws it again.
    struct Look
    {
        QSize size;
        QString text;
        int state = 0;
        qint64 palette = 0;
        QString font;
        qreal ratio = 1;
        bool operator==(const Look &) const = default;
    };
    QStyleOptionButton busyOption() const;

    QString m_idleLabel;
    bool m_busy = false;
    AnimationClock *m_turn;
    Look m_look;
    QPixmap m_busyPicture;
    QRect m_spinnerPlace;
};

} // namespace corvalo
