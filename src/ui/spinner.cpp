#include "ui/spinner.h"

#include "ui/theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace corvalo {

namespace {
QVariantAnimation *makeTurn(QObject *parent)
{
    auto *turn = new QVariantAnimation(parent);
    turn->setStartValue(0.0);
    turn->setEndValue(360.0);
    turn->setDuration(1000);
    turn->setLoopCount(-1);
    return turn;
}
} // namespace

Spinner::Spinner(int size, int stroke, QColor colour, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_stroke(stroke)
    , m_colour(colour.isValid() ? colour : theme::primary())
    , m_turn(makeTurn(this))
{
    setObjectName(QStringLiteral("spinner"));
    setAccessibleName(QStringLiteral("Loading"));
    setFixedSize(size, size);
    connect(m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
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
    paintArc(painter, rect(), m_stroke, m_colour, m_turn->currentValue().toReal());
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
    , m_idleIcon(icon)
    , m_idleLabel(label)
    , m_turn(makeTurn(this))
{
    setIconSize(QSize(20, 20));
    setMinimumHeight(48);
    setCursor(Qt::PointingHandCursor);
    connect(m_turn, &QVariantAnimation::valueChanged, this, &BusyButton::paintSpinnerFrame);
}

void BusyButton::setIdle(const QIcon &icon, const QString &label)
{
    m_idleIcon = icon;
    m_idleLabel = label;
    if (!m_busy) {
        setIcon(icon);
        setText(label);
    }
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
        paintSpinnerFrame();
    } else {
        m_turn->stop();
        setIcon(m_idleIcon);
        setText(m_idleLabel);
    }
}

void BusyButton::paintSpinnerFrame()
{
    QPixmap frame(40, 40);
    frame.setDevicePixelRatio(2.0);
    frame.fill(Qt::transparent);
    {
        QPainter painter(&frame);
        Spinner::paintArc(painter, QRectF(0, 0, 20, 20), 2, Qt::white, m_turn->currentValue().toReal());
    }
    QIcon icon;
    icon.addPixmap(frame, QIcon::Normal);
    icon.addPixmap(frame, QIcon::Disabled);
    setIcon(icon);
}

} // namespace corvalo
