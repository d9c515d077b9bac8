#include "ui/screens/thumbnail/sheet_view.h"

#include "ui/icons.h"
#include "ui/theme.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace corvalo {

SheetView::SheetView(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SheetView::setPath(const std::optional<QString> &path)
{
    if (path != m_path) {
        m_path = path;
        m_image = QImage();
        m_scaled = QPixmap();
        m_modified = QDateTime();
        m_size = -1;
    }
    update();
}

void SheetView::refresh()
{
    if (!m_path) {
        m_image = QImage();
        return;
    }
    const QFileInfo info(*m_path);
    if (!info.isFile()) {
        m_image = QImage();
        m_size = -1;
        return;
    }
    const QDateTime modified = info.lastModified();
    if (!m_image.isNull() && modified == m_modified && info.size() == m_size)
        return;
    QImageReader reader(*m_path);
    reader.setAutoTransform(true);
    m_image = reader.read();
    m_scaled = QPixmap();
    m_modified = modified;
    m_size = info.size();
}

void SheetView::paintEvent(QPaintEvent *)
{
    refresh();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_showsPicture = !m_image.isNull();
    if (!m_showsPicture) {
        const QPixmap icon = icons::pixmap(QStringLiteral("image"), theme::faint(), placeholderSize,
                                           devicePixelRatioF());
        const QRect box(QPoint(0, 0), QSize(placeholderSize, placeholderSize));
        painter.drawPixmap(box.translated(rect().center() - box.center()), icon);
        return;
    }
    const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (fitted * ratio).toSize();
    if (pixels.isEmpty())
        return;
    if (m_scaled.size() != pixels) {
        m_scaled = QPixmap::fromImage(m_image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    QPainterPath corners;
    corners.addRoundedRect(target, cornerRadius, cornerRadius);
    QBrush brush(m_scaled);
    brush.setTransform(QTransform().translate(target.left(), target.top()).scale(1 / ratio, 1 / ratio));
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawPath(corners);
}

} // namespace corvalo
