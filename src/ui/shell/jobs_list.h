#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace corvalo {

class SessionJobs;
class Job;
class UrlOpener;
class WorkRecord;
class Resumption;
struct RecordedJob;

// Every job of this program session, whichever screen started it: the running ones with
// what they do, their progress, how long they have run and a stop button each; then the
// last ended ones, newest first, with their end line, the explanation where there is one,
// what they left undone, and "เปิดโฟลเดอร์" for their output. A stop from here is the
// job's own stop, as from its screen. Below them, the ended jobs of earlier program
// sessions from the work record, newest first, shown the same way: a first page when
// the list is made (it is made when it is first opened), the next ones as it is
// scrolled (loadMoreHistory()). "ล้างงานที่จบแล้ว" forgets every ended job, in the list
// and in the record; running ones stay.
class JobsList : public QWidget
{
    Q_OBJECT
public:
    inline static const QString title = QStringLiteral("งานที่กำลังทำ");
    inline static const QString runningHeading = QStringLiteral("กำลังทำ");
    inline static const QString endedHeading = QStringLiteral("จบแล้ว");
    inline static const QString earlierHeading = QStringLiteral("งานก่อนหน้านี้");
    inline static const QString noJobsText = QStringLiteral("ยังไม่มีงานในรอบนี้");
    inline static const QString stopName = QStringLiteral("หยุด");
    inline static const QString revealCaption = QStringLiteral("เปิดโฟลเดอร์");
    inline static const QString clearEndedCaption = QStringLiteral("ล้างงานที่จบแล้ว");
    // How many earlier jobs one load adds.
    static constexpr int historyPage = 50;

    JobsList(SessionJobs &jobs, WorkRecord &record, Resumption &resumption, UrlOpener &urls, QWidget *parent = nullptr);

    // Adds the next page of earlier sessions' jobs; nothing once all are shown.
    void loadMoreHistory();
    // How many earlier sessions' jobs are shown.
    int historyShown() const { return m_historyShown; }

Q_SIGNALS:
    // "ทำต่อ" of the offer at the list's top handed work to the screen of `tool`.
    void resumed(const QString &tool);

private:
    // What an ended row shows.
    struct EndedFacts
    {
        QString summary;
        QString explanation;
        int notRun = 0;
        QString facts; // the description, and when and how long
        std::optional<QString> output;
    };
    static EndedFacts factsOf(const Job &job);
    static EndedFacts factsOf(const RecordedJob &job);

    void rebuild();
    void clearEnded();
    void redrawClearButton();
    QWidget *runningRow(Job *job);
    QWidget *endedRow(QWidget *parent, const QString &name, const EndedFacts &ended);
    void tick();

    SessionJobs &m_jobs;
    WorkRecord &m_record;
    UrlOpener &m_urls;
    QVBoxLayout *m_rows;
    QPushButton *m_clear;
    QWidget *m_content = nullptr;
    // The earlier sessions' jobs, appended page by page.
    QWidget *m_history;
    QVBoxLayout *m_historyRows;
    int m_historyShown = 0;
    bool m_historyComplete = false;
    // The running rows' texts, redrawn once a second for the time they have run.
    QList<std::pair<QPointer<Job>, QPointer<QLabel>>> m_clocks;
    QTimer *m_tick;
};

// The window that holds the jobs list; closed with Esc, opened again by the rail's button.
class JobsDialog : public QDialog
{
    Q_OBJECT
public:
    JobsDialog(SessionJobs &jobs, WorkRecord &record, Resumption &resumption, UrlOpener &urls, QWidget *parent);

    JobsList *list() const { return m_list; }

private:
    JobsList *m_list;
};

// The rail's control for the jobs list: its accessible name is "งานที่กำลังทำ"; it shows
// the number of running jobs and is quiet (dimmed, no number) while none runs. A click,
// Space or Enter opens the list.
class JobsButton : public QToolButton
{
    Q_OBJECT
public:
    inline static const QString accessibleTitle = JobsList::title;

    JobsButton(SessionJobs &jobs, WorkRecord &record, Resumption &resumption, UrlOpener &urls, QWidget *parent);
    // The list's window goes with the rail that opened it.
    ~JobsButton() override;

    // The list's window, once it was opened.
    JobsDialog *dialog() const { return m_dialog; }
    void openList();

Q_SIGNALS:
    // "ทำต่อ" in the list handed work to the screen of `tool`.
    void resumed(const QString &tool);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void redraw();

    SessionJobs &m_jobs;
    WorkRecord &m_record;
    Resumption &m_resumption;
    UrlOpener &m_urls;
    QPointer<JobsDialog> m_dialog;
};

} // namespace corvalo
