#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

class QLabel;
class QTimer;
class QVBoxLayout;

namespace corvalo {

class SessionJobs;
class Job;
class UrlOpener;

// Every job of this program session, whichever screen started it: the running ones with
// what they do, their progress, how long they have run and a stop button each; then the
// last ended ones, newest first, with their end line, the explanation where there is one,
// what they left undone, and "เปิดโฟลเดอร์" for their output. A stop from here is the
// job's own stop, as from its screen.
class JobsList : public QWidget
{
    Q_OBJECT
public:
    inline static const QString title = QStringLiteral("งานที่กำลังทำ");
    inline static const QString runningHeading = QStringLiteral("กำลังทำ");
    inline static const QString endedHeading = QStringLiteral("จบแล้ว");
    inline static const QString noJobsText = QStringLiteral("ยังไม่มีงานในรอบนี้");
    inline static const QString stopName = QStringLiteral("หยุด");
    inline static const QString revealCaption = QStringLiteral("เปิดโฟลเดอร์");

    JobsList(SessionJobs &jobs, UrlOpener &urls, QWidget *parent = nullptr);

private:
    void rebuild();
    QWidget *runningRow(Job *job);
    QWidget *endedRow(Job *job);
    void tick();

    SessionJobs &m_jobs;
    UrlOpener &m_urls;
    QVBoxLayout *m_rows;
    QWidget *m_content = nullptr;
    // The running rows' texts, redrawn once a second for the time they have run.
    QList<std::pair<QPointer<Job>, QPointer<QLabel>>> m_clocks;
    QTimer *m_tick;
};

// The window that holds the jobs list; closed with Esc, opened again by the rail's button.
class JobsDialog : public QDialog
{
    Q_OBJECT
public:
    JobsDialog(SessionJobs &jobs, UrlOpener &urls, QWidget *parent);
};

// The rail's control for the jobs list: its accessible name is "งานที่กำลังทำ"; it shows
// the number of running jobs and is quiet (dimmed, no number) while none runs. A click,
// Space or Enter opens the list.
class JobsButton : public QToolButton
{
    Q_OBJECT
public:
    inline static const QString accessibleTitle = JobsList::title;

    JobsButton(SessionJobs &jobs, UrlOpener &urls, QWidget *parent);
    // The list's window goes with the rail that opened it.
    ~JobsButton() override;

    // The list's window, once it was opened.
    JobsDialog *dialog() const { return m_dialog; }
    void openList();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void redraw();

    SessionJobs &m_jobs;
    UrlOpener &m_urls;
    QPointer<JobsDialog> m_dialog;
};

} // namespace corvalo
