#include "ui/shell/corvalo_app.h"

#include "core/jobs/session_jobs.h"
#include "core/jobs/job.h"
#include "core/platform/desktop_notifier.h"
#include "ui/shell/stop_jobs_question.h"

#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QTimer>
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

    // A long job that ends while the user works elsewhere is announced on the desktop.
    connect(m_services.jobs, &SessionJobs::jobEnded, this, [this](Job *job) {
        if (job->elapsed() > m_longJob && !isActiveWindow()) {
            // A failure a rule recognises says under its summary what the user can do.
            QString text = endedJobText(*job);
            if (!job->explanation().isEmpty())
                text += u'\n' + job->explanation();
            m_services.notifier->notify(QStringLiteral("Corvalo"), text);
        }
    });
}

void CorvaloApp::showSplash()
{
    setPage(m_factory(Page::Splash, m_services));
}

void CorvaloApp::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_drawn)
        return;
    m_drawn = true;
    // Queued: the frame being drawn reaches the screen first.
    QTimer::singleShot(0, this, &CorvaloApp::firstFrameDrawn);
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

void CorvaloApp::closeEvent(QCloseEvent *event)
{
    if (m_mayClose || m_services.jobs->running().isEmpty()) {
        event->accept();
        return;
    }
    event->ignore();
    // Asked once the close has been refused: a dialog opened inside the close event
    // would be closed along with the window's refused close.
    if (!m_asking) {
        m_asking = true;
        QTimer::singleShot(0, this, [this] { confirmClose(); });
    }
}

QCoro::Task<> CorvaloApp::confirmClose()
{
    QPointer<CorvaloApp> self(this);
    const bool stopped = co_await stopJobsFirst(this, *m_services.jobs, quitQuestion);
    if (!self)
        co_return;
    m_asking = false;
    if (!stopped)
        co_return;
    m_mayClose = true;
    close();
}

} // namespace corvalo
