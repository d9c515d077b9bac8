#include "ui/spinner.h"

#include "ui/animation_clock.h"
#include "ui/theme.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace corvalo {

namespace {
constexpr int turnMilliseconds = 1000; // one full turn a second
} // namespace

Spinner::Spinner(int size, int stroke, QColor colour, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_stroke(stroke)
    , m_colour(colour.isValid() ? colour : theme::primary())
    , m_turn(new AnimationClock(this, turnMilliseconds))
{
    setObjectName(QStringLiteral("spinner"));
    setAccessibleName(QStringLiteral("Loading"));
    setFixedSize(size, size);
}

QSize Spinner::sizeHint() const
{
    return {m_size, m_size};
}

void Spinner::paintArc(QPainter &painter, const QRectF &box, int stroke, const QColor &colour, qreal angle)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const qreal inset = stroke / 2.0 + 0.5;
    painter.drawArc(box.adjusted(inset, inset, -inset, -inset), int(-angle * 16), 270 * 16);
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintArc(painter, rect(), m_stroke, m_colour, m_turn->phase() * 360);
}

void Spinner::showEvent(QShowEvent *event)
{
    m_turn->start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent *event)
{
    m_turn->stop();
    QWidget::hideEvent(event);
}

BusyButton::BusyButton(const QIcon &icon, const QString &label, QWidget *parent)
    : QPushButton(icon, label, parent)
    , m_idleLabel(label)
    , m_turn(new AnimationClock(this, turnMilliseconds))
{
    setIconSize(QSize(20, 20));
    setMinimumHeight(48);
    setCursor(Qt::PointingHandCursor);
}

void BusyButton::setIdle(const QIcon &icon, const QString &label)
{
    m_idleLabel = label;
    setIcon(icon); // drawn again once the button is idle
    if (!m_busy)
        setText(label);
}

void BusyButton::setBusy(bool busy, const QString &busyLabel)
{
    if (busy == m_busy && (!busy || text() == busyLabel))
        return;
    m_busy = busy;
    setEnabled(!busy);
    if (busy) {
        setText(busyLabel);
        m_turn->start();
    } else {
        m_turn->stop();
        setText(m_idleLabel);
    }
    update();
}

void BusyButton::paintEvent(QPaintEvent *)
{
    // What QPushButton draws, with the spinner's current frame as the icon while busy.
    // The button keeps its idle icon, so its size does not change between frames.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    if (m_busy)
        option.icon = spinnerFrame();
    painter.drawControl(QStyle::CE_PushButton, option);
}

QIcon BusyButton::spinnerFrame() const
{
    const qreal ratio = devicePixelRatioF();
    QPixmap frame(QSize(20, 20) * ratio);
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    {
        QPainter painter(&frame);
        Spinner::paintArc(painter, QRectF(0, 0, 20, 20), 2, Qt::white, m_turn->phase() * 360);
    }
    QIcon icon;
    icon.addPixmap(frame, QIcon::Normal);
    icon.addPixmap(frame, QIcon::Disabled);
    return icon;
}

} // namespace corvalo
