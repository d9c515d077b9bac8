#include "ui/screens/poster/poster_composition.h"

#include "core/screens/poster_drawing.h"

#include <QFileInfo>
#include <QPainter>
#include <QtMath>

namespace corvalo {

PosterComposition::PosterComposition(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PosterComposition::setFramePath(const QString &path)
{
    if (path == m_framePath)
        return;
    m_framePath = path;
    update();
}

void PosterComposition::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    update();
}

void PosterComposition::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
}

const QImage &PosterComposition::still()
{
    // Read again when the file changed: a new extraction writes the same names.
    const QDateTime modified = QFileInfo(m_framePath).lastModified();
    if (m_framePath != m_stillPath || modified != m_stillModified) {
        m_still = poster::readStill(m_framePath);
        m_stillPath = m_framePath;
        m_stillModified = modified;
    }
    return m_still;
}

void PosterComposition::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_cornerRadius <= 0) {
        poster::paintPoster(painter, QSizeF(size()), still(), m_title);
        return;
    }
    // On screen: the content through a rounded, anti-aliased shape.
    const qreal ratio = devicePixelRatioF();
    const QImage content = poster::renderPoster(QSizeF(size()), ratio, still(), m_title);
    QBrush brush(content);
    brush.setTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawRoundedRect(rect(), m_cornerRadius, m_cornerRadius);
}

} // namespace corvalo
