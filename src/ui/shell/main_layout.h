#pragma once

#include "core/screens/main_layout_state.h"
#include "ui/shell/destinations.h"

#include "core/services.h"
#include "core/screen_state.h"
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
class QButtonGroup;
namespace corvalo {
class JobsButton;
class ResumeOfferBar;
} // namespace corvalo
class QLabel;
class QVBoxLayout;

namespace corvalo {

// The rail on the left (avatar, name, sign-out button, the six destinations with their
// labels), a divider, and the selected tool screen, the only one that exists.
class MainLayout : public QWidget
{
    Q_OBJECT
public:
    explicit MainLayout(Services &services, QWidget *parent = nullptr);

    MainLayoutState *state() const { return m_state; }
    // The tool screen shown now.
    QWidget *currentScreen() const { return m_screen; }
    // The rail's control that opens the list of every job.
    JobsButton *jobsButton() const { return m_jobs; }
    // The offer of an earlier session's unfinished work, above the tool screen.
    ResumeOfferBar *resumeOffer() const { return m_offer; }

private:
    QWidget *makeRail();
    void redraw();
    // Shows the screen that runs the jobs of `tool` (work handed to it goes on there).
    void showScreenOf(const QString &tool);

    // Asks first while jobs run (see stopJobsFirst), then ends the session.
    QCoro::Task<> signOut();

    Services &m_services;
    MainLayoutState *m_state;
    QLabel *m_name = nullptr;
    QButtonGroup *m_destinations = nullptr;
    JobsButton *m_jobs = nullptr;
    ResumeOfferBar *m_offer = nullptr;
    qint64 m_toldOffer = 0; // the offered work a notice told of last
    QVBoxLayout *m_content = nullptr;
    QPointer<QWidget> m_screen;
    int m_screenIndex = -1;
};

} // namespace corvalo
