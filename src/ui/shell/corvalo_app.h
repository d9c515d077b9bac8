#pragma once

#include "core/navigator.h"
#include "core/services.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace corvalo {

// Makes the widget of a page. The shell's factory (app/pages.h) is the usual one;
// tests hand in their own.
using PageFactory = std::function<QWidget *(Page page, Services &services)>;

// The window: title "Corvalo", one page at a time, replaced with a short fade. The
// first page is the start-up screen.
class CorvaloApp : public QWidget, public Navigator
{
    Q_OBJECT
public:
    // A job that ran longer than this and ends while the window is not the active one
    // raises a desktop notification.
    static constexpr qint64 longJobMilliseconds = 10000;
    // Another threshold, for tests.
    void setLongJobMilliseconds(qint64 milliseconds) { m_longJob = milliseconds; }

    CorvaloApp(Services &services, PageFactory factory, QWidget *parent = nullptr);

    // Shows the start-up screen as the first page.
    void showSplash();
    // Puts `page` on the window in place of the current page, which is deleted.
    void setPage(QWidget *page);
    QWidget *page() const { return m_page; }

    bool isShown(const QObject *part) const override;
    bool replace(const QObject *part, Page page) override;

Q_SIGNALS:
    // The window has drawn its first frame: for work that the start needs soon, but not
    // before the user sees the window. Emitted once, from the event loop.
    void firstFrameDrawn();

protected:
    // While jobs run, closing asks first; confirmed, the jobs stop before the window goes.
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> confirmClose();

    Services &m_services;
    qint64 m_longJob = longJobMilliseconds;
    bool m_mayClose = false;
    bool m_asking = false;
    bool m_drawn = false;
    PageFactory m_factory;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_page;
};

} // namespace corvalo
