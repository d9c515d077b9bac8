#include "ui/shell/corvalo_app.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace corvalo {

CorvaloApp::CorvaloApp(Services &services, PageFactory factory, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_factory(std::move(factory))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("corvaloApp"));
    setWindowTitle(QStringLiteral("Corvalo"));
    setMinimumSize(900, 640);
    resize(1200, 820);
    m_layout->setContentsMargins(0, 0, 0, 0);
}

void CorvaloApp::showSplash()
{
    setPage(m_factory(Page::Splash, m_services));
}

void CorvaloApp::setPage(QWidget *page)
{
    if (m_page) {
        m_layout->removeWidget(m_page);
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = page;
    m_layout->addWidget(page);

    // The standard page transition: the new page fades in.
    if (isVisible()) {
        auto *effect = new QGraphicsOpacityEffect(page);
        page->setGraphicsEffect(effect);
        auto *fade = new QPropertyAnimation(effect, "opacity", page);
        fade->setDuration(220);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        connect(fade, &QPropertyAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    page->show();
}

bool CorvaloApp::isShown(const QObject *part) const
{
    const auto *widget = static_cast<const QWidget *>(widgetOf(part));
    return widget && m_page && (widget == m_page || m_page->isAncestorOf(widget));
}

bool CorvaloApp::replace(const QObject *part, Page page)
{
    if (!isShown(part))
        return false;
    setPage(m_factory(page, m_services));
    return true;
}

} // namespace corvalo
