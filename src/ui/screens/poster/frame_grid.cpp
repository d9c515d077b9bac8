#include "ui/screens/poster/frame_grid.h"
#include "ui/view_pieces.h"

#include "ui/theme.h"

#include <QFileInfo>
#include <QImageReader>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace corvalo {

QImage FrameThumbnails::thumbnail(const QString &path)
{
    const QFileInfo info(path);
    const QDateTime modified = info.lastModified();
    const qint64 size = info.size();
    const auto found = m_entries.constFind(path);
    if (found != m_entries.constEnd() && found->modified == modified && found->size == size)
        return found->image;

    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && qMin(full.width(), full.height()) > shortSide)
        reader.setScaledSize(full.scaled(shortSide, shortSide, Qt::KeepAspectRatioByExpanding));
    Entry entry{modified, size, reader.read()};
    m_entries.insert(path, entry);
    return entry.image;
}

FrameCell::FrameCell(QString path, FrameThumbnails &thumbnails, QWidget *parent)
    : QAbstractButton(parent)
    , m_path(std::move(path))
    , m_thumbnails(thumbnails)
{
    pieces::makeClickable(this);
    setFocusPolicy(Qt::StrongFocus);
}

void FrameCell::setChosen(bool chosen)
{
    if (chosen == m_chosen)
        return;
    m_chosen = chosen;
    update();
}

void FrameCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QRectF box = rect();
    if (m_chosen) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::blueAccent());
        painter.drawRoundedRect(box, borderRadius, borderRadius);
        box.adjust(borderWidth, borderWidth, -borderWidth, -borderWidth);
    }
    const QImage image = m_thumbnails.thumbnail(m_path);
    if (image.isNull()) {
        painter.fillRect(box, theme::surfaceHigh());
        return;
    }
    const qreal scale = qMax(box.width() / image.width(), box.height() / image.height());
    const QSizeF shown(box.width() / scale, box.height() / scale);
    const QRectF source(QPointF((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2), shown);
    painter.drawImage(box, image, source);
    if (showsFocusRing()) {
        painter.setPen(QPen(theme::primary(), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box.adjusted(1, 1, -1, -1));
    }
}

void FrameCell::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    m_focusRing = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void FrameCell::focusOutEvent(QFocusEvent *event)
{
    m_focusRing = false;
    QAbstractButton::focusOutEvent(event);
}

void FrameCell::mousePressEvent(QMouseEvent *event)
{
    // A click on the cell that already has focus: the blue border says enough.
    if (m_focusRing) {
        m_focusRing = false;
        update();
    }
    QAbstractButton::mousePressEvent(event);
}

FrameGrid::FrameGrid(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FrameGrid::setFrames(const QStringList &paths, const std::optional<QString> &chosen)
{
    if (paths != m_paths) {
        qDeleteAll(m_cells);
        m_cells.clear();
        m_paths = paths;
        for (int i = 0; i < paths.size(); ++i) {
            auto *cell = new FrameCell(paths[i], m_thumbnails, this);
            cell->setObjectName(QStringLiteral("frameCell%1").arg(i + 1));
            cell->setAccessibleName(QStringLiteral("ภาพที่ %1").arg(i + 1));
            connect(cell, &QAbstractButton::clicked, this, [this, path = paths[i]] { Q_EMIT frameClicked(path); });
            cell->show();
            m_cells.append(cell);
        }
        placeCells();
        updateGeometry();
    }
    for (FrameCell *cell : std::as_const(m_cells))
        cell->setChosen(chosen && *chosen == cell->path());
}

int FrameGrid::cellSize(int width) const
{
    return qMax(1, (width - (columns - 1) * spacing) / columns);
}

int FrameGrid::heightForWidth(int width) const
{
    const int rows = (int(m_cells.size()) + columns - 1) / columns;
    return rows == 0 ? 0 : rows * cellSize(width) + (rows - 1) * spacing;
}

QSize FrameGrid::sizeHint() const
{
    return QSize(400, heightForWidth(400));
}

void FrameGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCells();
}

void FrameGrid::placeCells()
{
    const int side = cellSize(width());
    for (int i = 0; i < m_cells.size(); ++i) {
        const int row = i / columns;
        const int column = i % columns;
        m_cells[i]->setGeometry(column * (side + spacing), row * (side + spacing), side, side);
    }
}

} // namespace corvalo
