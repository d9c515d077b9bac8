#include "ui/drop_overlay.h"

#include "core/job_screen_state.h"
#include "core/paths.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace corvalo {

DropOverlay::DropOverlay(JobScreenState *state, QWidget *screen)
    : QWidget(screen)
    , m_state(state)
    , m_screen(screen)
{
    setObjectName(QStringLiteral("dropOverlay"));
    setAccessibleName(areaName);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    // Fields that take dragged text would take a dragged file as its path: the files go
    // to the screen wherever they are dropped.
    screen->setAcceptDrops(true);
    screen->installEventFilter(this);
    for (QWidget *part : screen->findChildren<QWidget *>()) {
        if (part->acceptDrops())
            part->installEventFilter(this);
    }
}

QStringList DropOverlay::localPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.append(url.toLocalFile());
    }
    return paths;
}

bool DropOverlay::takeAsCopy(QDropEvent *event)
{
    if (!(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

bool DropOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // Only the screen and its parts that take drops are watched.
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == m_screen)
            setGeometry(m_screen->rect());
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        const QStringList paths = localPaths(drag->mimeData());
        if (paths.isEmpty())
            break;
        if (takeAsCopy(drag) && event->type() == QEvent::DragEnter)
            showFor(paths);
        return true;
    }
    case QEvent::DragLeave: hide(); break;
    case QEvent::Drop: {
        hide();
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList paths = localPaths(drop->mimeData());
        if (paths.isEmpty())
            break;
        if (m_state->_dropPaths(paths))
            takeAsCopy(drop);
        else
            drop->ignore();
        return true;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void DropOverlay::showFor(const QStringList &paths)
{
    const DropVerdict verdict = m_state->_weighDrop(paths);
    m_accepting = verdict.accepted();
    QStringList lines;
    if (m_accepting) {
        lines.append(verdict.chosen.size() == 1 ? chooseOneText.arg(paths::baseName(verdict.chosen.first()))
                                                : chooseSeveralText.arg(verdict.chosen.size()));
    }
    if (verdict.notice)
        lines.append(*verdict.notice);
    m_hint = lines.join(u'\n');
    setAccessibleDescription(m_hint);
    setGeometry(m_screen->rect());
    raise();
    show();
    update();
}

void DropOverlay::paintEvent(QPaintEvent *)
{
    const QColor accent = m_accepting ? theme::primary() : theme::redAccent();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The screen dimmed under a tint of the outline's colour.
    const QRectF box = QRectF(rect()).adjusted(8, 8, -8, -8);
    QPainterPath outline;
    outline.addRoundedRect(box, 16, 16);
    QColor dim = theme::surface();
    dim.setAlpha(238);
    painter.fillPath(outline, dim);
    QColor tint = accent;
    tint.setAlpha(28);
    painter.fillPath(outline, tint);
    QPen pen(accent, 2.5, Qt::DashLine);
    pen.setDashPattern({6, 4});
    painter.setPen(pen);
    painter.drawPath(outline);

    // The icon and the hint, centred.
    const int iconSize = 56;
    const QPixmap icon = icons::pixmap(QStringLiteral("download_tray"), accent, iconSize, devicePixelRatioF());
    QFont font = painter.font();
    font.setPixelSize(18);
    font.setBold(true);
    painter.setFont(font);
    const QRect textBox = painter.fontMetrics().boundingRect(box.toRect().adjusted(24, 0, -24, 0),
                                                             Qt::AlignHCenter | Qt::TextWordWrap, m_hint);
    const int top = int(box.center().y()) - (iconSize + 16 + textBox.height()) / 2;
    painter.drawPixmap(QRect(int(box.center().x()) - iconSize / 2, top, iconSize, iconSize), icon);
    painter.setPen(m_accepting ? theme::onSurface() : accent);
    painter.drawText(QRect(int(box.left()) + 24, top + iconSize + 16, int(box.width()) - 48, textBox.height()),
                     Qt::AlignHCenter | Qt::TextWordWrap, m_hint);
}

} // namespace corvalo
