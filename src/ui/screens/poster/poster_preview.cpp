#include "ui/screens/poster/poster_preview.h"

#include <algorithm>

#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/screens/poster/poster_composition.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

namespace corvalo {

namespace {

// The card under the composition: its rounded shape and, while no still is chosen,
// the placeholder.
class PreviewCard : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::surfaceHigh());
        painter.drawRoundedRect(rect(), PosterPreview::cornerRadius, PosterPreview::cornerRadius);
        const int side = PosterPreview::placeholderSize;
        const QPixmap icon = icons::pixmap(QStringLiteral("photo"), theme::faint(), side, devicePixelRatioF());
        const QRect box(0, 0, side, side);
        painter.drawPixmap(box.translated(rect().center() - box.center()), icon);
    }
};

} // namespace

PosterPreview::PosterPreview(QWidget *parent)
    : QWidget(parent)
    , m_card(new PreviewCard(this))
    , m_composition(new PosterComposition(m_card))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(160, 90);
    m_card->setObjectName(QStringLiteral("posterCard"));
    m_card->setAccessibleName(QStringLiteral("พรีวิวโปสเตอร์"));
    auto *shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 5);
    shadow->setColor(QColor(0, 0, 0, 150));
    m_card->setGraphicsEffect(shadow);
    m_composition->setObjectName(QStringLiteral("posterComposition"));
    m_composition->setAccessibleName(QStringLiteral("โปสเตอร์"));
    m_composition->setCornerRadius(cornerRadius);
    m_composition->hide();
}

void PosterPreview::setFrame(const std::optional<QString> &framePath)
{
    if (framePath)
        m_composition->setFramePath(*framePath);
    m_composition->setVisible(framePath.has_value());
}

void PosterPreview::setTitle(const QString &title)
{
    m_composition->setTitle(title);
}

QRectF PosterPreview::fittedBox(const QRectF &area)
{
    const qreal width = std::min(area.width(), area.height() * 16 / 9);
    const QSizeF box(width, width * 9 / 16);
    return QRectF(area.center() - QPointF(box.width() / 2, box.height() / 2), box);
}

void PosterPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // On screen the box takes whole units; the export keeps its exact size.
    const QRectF box = fittedBox(QRectF(rect()));
    m_card->setGeometry(box.toRect());
    m_composition->setGeometry(m_card->rect());
    Q_EMIT boxResized(box.size());
}

} // namespace corvalo
