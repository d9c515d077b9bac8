#include "ui/platform/window_notices.h"

#include <QAccessible>
#include <QEvent>
#include <QLabel>
#include <QTimer>

namespace corvalo {

WindowNotices::WindowNotices(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(displayMilliseconds);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_bar->hide();
        showNext();
    });
    window->installEventFilter(this);
}

QLabel *WindowNotices::bar()
{
    // Made with the first notice: most sessions show none, and the window's start does
    // not wait for it.
    if (!m_bar) {
        m_bar = new QLabel(m_window);
        m_bar->setObjectName(QStringLiteral("notice"));
        m_bar->setAccessibleDescription(QStringLiteral("Notice"));
        m_bar->setWordWrap(true);
        m_bar->setTextFormat(Qt::PlainText);
        m_bar->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_bar->hide();
    }
    return m_bar;
}

void WindowNotices::show(const QString &text, std::optional<QColor> background)
{
    m_queue.enqueue({text, background});
    if (!m_timer->isActive())
        showNext();
}

QString WindowNotices::currentText() const
{
    return m_bar && m_bar->isVisibleTo(m_window) ? m_bar->text() : QString();
}

void WindowNotices::showNext()
{
    if (m_queue.isEmpty() || !m_window)
        return;
    const Notice notice = m_queue.dequeue();
    bar();
    const QColor background = notice.background.value_or(QColor(0x2e, 0x35, 0x3a));
    m_bar->setStyleSheet(QStringLiteral("QLabel#notice { background: %1; color: white; border-radius: 6px;"
                                        " padding: 14px 18px; font-size: 14px; }")
                             .arg(background.name()));
    m_bar->setText(notice.text);
    m_bar->setAccessibleName(notice.text); // what a screen reader reads out
    place();
    m_bar->show();
    m_bar->raise();
    QAccessibleEvent event(m_bar, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
    m_timer->start();
}

void WindowNotices::place()
{
    if (!m_window)
        return;
    const int margin = 16;
    const int width = std::min(m_window->width() - 2 * margin, 640);
    m_bar->setFixedWidth(std::max(width, 120));
    m_bar->adjustSize();
    m_bar->move((m_window->width() - m_bar->width()) / 2, m_window->height() - m_bar->height() - margin);
}

bool WindowNotices::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_bar)
        return QObject::eventFilter(watched, event);
    if (watched == m_window && event->type() == QEvent::Resize && m_bar->isVisible())
        place();
    if (watched == m_window && event->type() == QEvent::ChildAdded && m_bar->isVisible())
        QTimer::singleShot(0, m_bar, [bar = m_bar] { bar->raise(); });
    return QObject::eventFilter(watched, event);
}

} // namespace corvalo
