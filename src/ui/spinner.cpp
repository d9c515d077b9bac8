#include "ui/spinner.h"
#include "ui/view_pieces.h"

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
    setAccessibleName(QStringLiteral("กำลังโหลด")); // read out to the user, who reads Thai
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
    , m_turn(new AnimationClock(this, turnMilliseconds, [this] {
        // Only the spinner's place, once the busy picture is drawn.
        update(m_busyPicture.isNull() ? rect() : m_spinnerPlace);
    }))
{
    setIconSize(pieces::iconSize);
    setMinimumHeight(48);
    pieces::makeClickable(this);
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
        m_busyPicture = QPixmap();
    }
    update();
}

QStyleOptionButton BusyButton::busyOption() const
{
    // The button as the style draws it, with an empty icon of the icon's size: the
    // label sits where it sits beside an icon.
    static const QIcon empty = [] {
        QPixmap nothing(pieces::iconSize);
        nothing.fill(Qt::transparent);
        return QIcon(nothing);
    }();
    QStyleOptionButton option;
    initStyleOption(&option);
    option.icon = empty;
    return option;
}

QRect BusyButton::spinnerRect() const
{
    // The style centres icon and label together, 4 units apart, in the contents.
    const QStyleOptionButton option = busyOption();
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const QSize icon = option.iconSize;
    int width = icon.width();
    if (!option.text.isEmpty())
        width += 4
                 + option.fontMetrics.boundingRect(contents, Qt::AlignVCenter | Qt::TextShowMnemonic, option.text)
                       .width();
    const QRect place(contents.x() + (contents.width() - width) / 2,
                      contents.y() + (contents.height() - icon.height()) / 2, icon.width(), icon.height());
    return QStyle::visualRect(option.direction, contents, place);
}

void BusyButton::paintEvent(QPaintEvent *event)
{
    if (!m_busy) {
        QPushButton::paintEvent(event);
        return;
    }
    const QStyleOptionButton option = busyOption();
    const qreal ratio = devicePixelRatioF();
    const Look look{size(), option.text, int(option.state), palette().cacheKey(), font().key(), ratio};
    if (look != m_look || m_busyPicture.isNull()) {
        m_busyPicture = QPixmap(size() * ratio);
        m_busyPicture.setDevicePixelRatio(ratio);
        m_busyPicture.fill(Qt::transparent);
        QStylePainter picture(&m_busyPicture, this);
        picture.drawControl(QStyle::CE_PushButton, option);
        m_look = look;
        m_spinnerPlace = spinnerRect();
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_busyPicture);
    Spinner::paintArc(painter, m_spinnerPlace, 2, Qt::white, m_turn->phase() * 360);
}

} // namespace corvalo
