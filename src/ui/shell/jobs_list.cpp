/*
 * Draws the jobs of this session and of earlier ones as rows, and supplies the dialog that scrolls
 * them and the rail button that opens it. The session's part is rebuilt whole whenever SessionJobs
 * reports a change; between rebuilds, a running row follows its job's progress signal and a
 * one-second timer. Earlier jobs come from WorkRecord in pages, the first on construction and
 * later ones as the scroll bar nears its end. Ended jobs of both kinds are reduced to EndedFacts,
 * so a single function draws them.
 */
#include "ui/shell/jobs_list.h"
#include "ui/view_pieces.h"

#include "core/jobs/session_jobs.h"
#include "core/jobs/job.h"
#include "core/jobs/progress.h"
#include "core/platform/url_opener.h"
#include "core/record/work_record.h"
#include "ui/shell/resume_offer.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/thin_progress_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvalo {

namespace {

QLabel *textLabel(const QString &text, const QString &name, QWidget *parent, bool dimmed = false)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // Job texts are shown literally: with QLabel's automatic format, text that looks like markup
    // would be rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (dimmed)
        pieces::dim(label);
    return label;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    QLabel *label = textLabel(text, QStringLiteral("jobsHeading"), parent, true);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The running row's line under its bar: the progress, then how long it has run.
QString runningText(const Job &job)
{
    QStringList parts;
    const QString progress = progress::progressText(job.progress());
    if (!progress.isEmpty())
        parts.append(progress);
    parts.append(progress::elapsedText(job.elapsed()));
    return parts.join(QStringLiteral(" · "));
}

void drawBar(QProgressBar *bar, const JobProgress &progress)
{
    // The range is set on every call because a job may move between a known and an unknown
    // percentage. A known 41.6 is rounded and shown as 42 of 100.
    if (progress.percent) {
        bar->setRange(0, 100);
        bar->setValue(int(std::lround(*progress.percent)));
    } else {
        bar->setRange(0, 0); // busy: nothing measurable
    }
}

} // namespace

// m_historyRows is built on m_history, so m_history has to stay declared before it in the class.
JobsList::JobsList(SessionJobs &jobs, WorkRecord &record, Resumption &resumption, UrlOpener &urls, QWidget *parent)
    : QWidget(parent)
    , m_jobs(jobs)
    , m_record(record)
    , m_urls(urls)
    , m_rows(new QVBoxLayout(this))
    , m_clear(new QPushButton(clearEndedCaption, this))
    , m_history(new QWidget(this))
    , m_historyRows(new QVBoxLayout(m_history))
    , m_tick(new QTimer(this))
{
    setObjectName(QStringLiteral("jobsList"));
    setAccessibleName(title);
    m_rows->setContentsMargins(16, 16, 16, 16);
    m_rows->setSpacing(10);

    m_clear->setObjectName(QStringLiteral("clearEndedButton"));
    m_clear->setAccessibleName(clearEndedCaption);
    m_clear->setAccessibleDescription(QStringLiteral("งานที่กำลังทำยังอยู่"));
    pieces::makeClickable(m_clear);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter pressed elsewhere
    // in the dialog could then clear the list.
    m_clear->setAutoDefault(false);
    connect(m_clear, &QPushButton::clicked, this, &JobsList::clearEnded);
    // At the top: an earlier session's unfinished work, offered to go on with.
    auto *offer = new ResumeOfferBar(resumption, this);
    connect(offer, &ResumeOfferBar::resumed, this, &JobsList::resumed);
    // The offer and the clear button take layout positions 0 and 1. rebuild() inserts its content
    // at the fixed position 2, so adding another widget above them means changing that number.
    m_rows->addWidget(offer);
    m_rows->addWidget(m_clear, 0, Qt::AlignRight);

    m_history->setObjectName(QStringLiteral("earlierJobs"));
    m_historyRows->setContentsMargins(0, 0, 0, 0);
    m_historyRows->setSpacing(10);
    m_rows->addWidget(m_history);
    // The stretch takes up spare height, which keeps a short list at the top.
    m_rows->addStretch(1);

    // The time a running job has run moves on once a second, only while one runs.
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &JobsList::tick);
    connect(&m_jobs, &SessionJobs::changed, this, &JobsList::rebuild);
    rebuild();
    loadMoreHistory();
}

void JobsList::loadMoreHistory()
{
    if (m_historyComplete)
        return;
    // The number of rows shown doubles as the offset of the next page. With 120 earlier jobs the
    // loads bring 50, 50 and 20, and the short third page marks the end; with exactly 100, a
    // third, empty load is needed to find it.
    const QList<RecordedJob> page = m_record.history(m_historyShown, historyPage);
    m_historyComplete = page.size() < historyPage;
    // The heading comes with the first page that has rows, so a record without earlier jobs shows
    // no heading.
    if (!page.isEmpty() && m_historyShown == 0)
        m_historyRows->addWidget(heading(earlierHeading, m_history));
    for (const RecordedJob &job : page)
        m_historyRows->addWidget(endedRow(m_history, QStringLiteral("earlierJobRow"), factsOf(job)));
    m_historyShown += int(page.size());
    redrawClearButton();
}

void JobsList::clearEnded()
{
    m_record.clearEnded();
    // The earlier sessions' rows go; none are left to load.
    while (QLayoutItem *item = m_historyRows->takeAt(0)) {
        // takeAt() gives up only the layout item. The widget is still a child of m_history, so it
        // is hidden now and deleted once control returns to the event loop.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // An item taken from a layout belongs to the caller.
        delete item;
    }
    m_historyShown = 0;
    // Makes later calls of loadMoreHistory() return at once, so scrolling does not ask the record
    // for more pages in this list.
    m_historyComplete = true;
    m_jobs.clearEnded(); // redraws this session's part
    redrawClearButton();
}

void JobsList::redrawClearButton()
{
    // Running jobs do not count, as clearing leaves them alone. Every path that changes either
    // number ends by calling this.
    m_clear->setEnabled(m_historyShown > 0 || !m_jobs.ended().isEmpty());
}

JobsList::EndedFacts JobsList::factsOf(const Job &job)
{
    // A job without a summary uses its description as the row's first line.
    return {job.summary().isEmpty() ? job.description() : job.summary(), job.explanation(), job.notRun(),
            job.description() + QStringLiteral(" · ") + progress::elapsedText(job.elapsed()), job.output()};
}

JobsList::EndedFacts JobsList::factsOf(const RecordedJob &job)
{
    QStringList facts{job.description};
    // A recorded job without an end time shows its description alone, with neither date nor
    // duration.
    if (job.ended) {
        facts.append(job.ended->toLocalTime().toString(QStringLiteral("d/M/yyyy HH:mm")));
        // The duration is the difference of two stored clock times, which is negative if the clock
        // was set back in between. An end two minutes before the start counts as 0.
        facts.append(progress::elapsedText(std::max<qint64>(0, job.started.msecsTo(*job.ended))));
    }
    std::optional<QString> output;
    // The row has room for one reveal button, so only the first output is kept.
    if (!job.outputs.isEmpty())
        output = job.outputs.constFirst();
    return {job.summary.isEmpty() ? job.description : job.summary, job.explanation, job.notRun,
            facts.join(QStringLiteral(" · ")), output};
}

void JobsList::rebuild()
{
    // The entries point at labels of the content about to be replaced; runningRow() fills the list
    // again below.
    m_clocks.clear();
    if (m_content) {
        // Out of the list at once (a rebuild may come from a click inside it); deleted
        // once the event loop is back.
        m_rows->removeWidget(m_content);
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    const QList<Job *> running = m_jobs.running();
    QList<Job *> ended = m_jobs.ended();
    // Reverses the local copy only; the order SessionJobs keeps is untouched.
    std::reverse(ended.begin(), ended.end()); // newest first
    if (running.isEmpty() && ended.isEmpty())
        column->addWidget(textLabel(noJobsText, QStringLiteral("noJobsText"), m_content, true));
    if (!running.isEmpty()) {
        column->addWidget(heading(runningHeading + QStringLiteral(" (%1)").arg(running.size()), m_content));
        for (Job *job : running)
            column->addWidget(runningRow(job));
    }
    if (!ended.isEmpty()) {
        if (!running.isEmpty())
            column->addSpacing(8);
        column->addWidget(heading(endedHeading, m_content));
        for (Job *job : ended)
            column->addWidget(endedRow(m_content, QStringLiteral("endedJobRow"), factsOf(*job)));
    }
    m_rows->insertWidget(2, m_content); // below the offer and the clear button, above the earlier jobs
    m_content->show();
    redrawClearButton();
    // Starting a timer that already runs begins its second again. That loses nothing, because each
    // new row has just drawn its current time.
    if (running.isEmpty())
        m_tick->stop();
    else
        m_tick->start();
}

// Builds the row inside m_content, so rebuild() must have put the new container there first. The
// row is registered in m_clocks to have its time kept up.
QWidget *JobsList::runningRow(Job *job)
{
    auto *row = new QFrame(m_content);
    row->setObjectName(QStringLiteral("runningJobRow"));
    row->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);

    QLabel *description = textLabel(job->description(), QStringLiteral("jobDescription"), row);
    QFont bold = description->font();
    bold.setBold(true);
    description->setFont(bold);
    layout->addWidget(description);

    auto *bar = new ThinProgressBar(row);
    bar->setObjectName(QStringLiteral("jobProgressBar"));
    bar->setAccessibleName(QStringLiteral("ความคืบหน้า"));
    bar->setFixedHeight(6);
    layout->addWidget(bar);

    auto *line = new QHBoxLayout;
    line->setSpacing(12);
    QLabel *text = textLabel(QString(), QStringLiteral("jobProgressText"), row, true);
    line->addWidget(text, 1);
    auto *stop = new QPushButton(QStringLiteral("⏹️ ") + stopName, row);
    stop->setObjectName(QStringLiteral("jobStopButton"));
    stop->setAccessibleName(stopName);
    stop->setAccessibleDescription(job->description());
    stop->setToolTip(stopName + u' ' + job->description());
    pieces::makeClickable(stop);
    stop->setAutoDefault(false);
    // Rows are remade on every change, so a stop already asked for is read back from the job;
    // otherwise the button would become enabled again.
    stop->setEnabled(!job->isStopRequested());
    line->addWidget(stop);
    layout->addLayout(line);

    // The pointer turns null when the job is destroyed, which can happen while its row is still on
    // show.
    const QPointer<Job> guard(job);
    auto redraw = [guard, bar, text] {
        if (!guard)
            return;
        drawBar(bar, guard->progress());
        const QString shown = runningText(*guard);
        text->setText(shown);
        bar->setAccessibleDescription(shown);
    };
    redraw();
    // With the label as context, the connection ends when the row is deleted, so the lambda is not
    // called with a dangling bar or label.
    connect(job, &Job::progressChanged, text, redraw);
    // The job's own stop, as its screen's button gives it: the job ends as it would there.
    connect(stop, &QPushButton::clicked, job, [guard, stop] {
        if (guard)
            guard->stop();
        // The button still exists here even if stop() led to a rebuild(), because that defers
        // deleting the old row.
        stop->setEnabled(false);
    });
    m_clocks.append({guard, text});
    return row;
}

// Serves both parts of the list: the parent decides where the row lives, and the object name tells
// this session's rows from earlier ones. Explanation, undone count and reveal button appear only
// when there is something to show.
QWidget *JobsList::endedRow(QWidget *parent, const QString &name, const EndedFacts &ended)
{
    auto *row = new QFrame(parent);
    row->setObjectName(name);
    row->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(4);

    layout->addWidget(textLabel(ended.summary, QStringLiteral("jobEndLine"), row));
    if (!ended.explanation.isEmpty())
        layout->addWidget(textLabel(ended.explanation, QStringLiteral("jobExplanation"), row, true));
    if (ended.notRun > 0)
        layout->addWidget(textLabel(Job::notRunLine(ended.notRun), QStringLiteral("jobNotRun"), row, true));

    auto *line = new QHBoxLayout;
    line->addWidget(textLabel(ended.facts, QStringLiteral("jobEndedFacts"), row, true), 1);
    if (const std::optional<QString> &output = ended.output) {
        auto *reveal = new QPushButton(revealCaption, row);
        reveal->setObjectName(QStringLiteral("jobRevealButton"));
        reveal->setAccessibleName(revealCaption);
        reveal->setAccessibleDescription(*output);
        reveal->setToolTip(*output);
        reveal->setIcon(icons::icon(QStringLiteral("folder_open"), theme::onSurface()));
        pieces::makeClickable(reveal);
        reveal->setAutoDefault(false);
        UrlOpener *urls = &m_urls;
        // The facts are a temporary of the caller, so the click handler keeps its own copy of the
        // path.
        const QString path = *output;
        connect(reveal, &QPushButton::clicked, this, [urls, path] { urls->reveal(path); });
        line->addWidget(reveal);
    }
    layout->addLayout(line);
    return row;
}

void JobsList::tick()
{
    // Moves the elapsed time on even when a job reports no progress. The bar is left to the
    // progress signal, and entries whose job or label is gone are skipped.
    for (const auto &[job, label] : m_clocks) {
        if (job && label)
            label->setText(runningText(*job));
    }
}

JobsDialog::JobsDialog(SessionJobs &jobs, WorkRecord &record, Resumption &resumption, UrlOpener &urls, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("jobsDialog"));
    setWindowTitle(JobsList::title);
    setAccessibleName(JobsList::title);
    // The main window stays usable while the list is open.
    setModal(false);
    resize(520, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("jobsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_list = new JobsList(jobs, record, resumption, urls, scroll);
    scroll->setWidget(m_list);
    layout->addWidget(scroll);
    // Earlier jobs load as the end of the list comes into view, and while the list is
    // too short to scroll.
    QScrollBar *bar = scroll->verticalScrollBar();
    auto nearTheEnd = [this, bar] {
        // With a maximum of 1000, loading starts at 800. When nothing scrolls the maximum is 0, so
        // the test holds at once; each page then changes the range and brings the test round
        // again, until the rows reach far enough below the view or the history is complete.
        if (bar->value() >= bar->maximum() - 200)
            m_list->loadMoreHistory();
    };
    connect(bar, &QScrollBar::valueChanged, m_list, nearTheEnd);
    connect(bar, &QScrollBar::rangeChanged, m_list, nearTheEnd);
}

JobsButton::JobsButton(SessionJobs &jobs, WorkRecord &record, Resumption &resumption, UrlOpener &urls, QWidget *parent)
    : QToolButton(parent)
    , m_jobs(jobs)
    , m_record(record)
    , m_resumption(resumption)
    , m_urls(urls)
{
    setObjectName(QStringLiteral("jobsButton"));
    setAccessibleName(accessibleTitle);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(16, 16));
    setAutoRaise(true);
    pieces::makeClickable(this);
    setFocusPolicy(Qt::StrongFocus);
    // Mouse, keyboard and programmatic clicks all arrive through this one signal.
    connect(this, &QToolButton::clicked, this, &JobsButton::openList);
    connect(&m_jobs, &SessionJobs::changed, this, &JobsButton::redraw);
    redraw();
}

JobsButton::~JobsButton()
{
    // The dialog's parent is the top-level window, not this button, so it would otherwise outlive
    // it. The pointer is already null if the window deleted the dialog first.
    if (m_dialog)
        m_dialog->deleteLater();
}

void JobsButton::openList()
{
    // The dialog is made on first use and kept after closing, so its loaded pages are still there
    // next time. Connecting here, once per dialog, keeps resumed from being emitted twice.
    if (!m_dialog) {
        m_dialog = new JobsDialog(m_jobs, m_record, m_resumption, m_urls, window());
        connect(m_dialog->list(), &JobsList::resumed, this, &JobsButton::resumed);
    }
    m_dialog->show();
    // The window may already be open behind another one, where show() alone would not bring it
    // forward.
    m_dialog->raise();
    m_dialog->activateWindow();
}

void JobsButton::keyPressEvent(QKeyEvent *event)
{
    // click() takes the same path as the mouse, through the clicked signal. Other keys, Space
    // among them, go to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier)
        click();
    else
        QToolButton::keyPressEvent(event);
}

void JobsButton::redraw()
{
    // This single count decides the icon's colour, the text, the description and the style. With 3
    // running jobs the caption ends in 3; with none the number is dropped, though the tooltip
    // still says 0.
    const qsizetype running = m_jobs.running().size();
    // Quiet while nothing runs: the list of ended jobs stays one step away.
    const QColor colour = running > 0 ? theme::primary() : theme::dimmed();
    setIcon(icons::icon(QStringLiteral("sync"), colour));
    setText(running > 0 ? QStringLiteral("งาน %1").arg(running) : QStringLiteral("งาน"));
    setAccessibleDescription(running > 0 ? QStringLiteral("กำลังทำ %1 งาน").arg(running)
                                         : QStringLiteral("ไม่มีงานที่กำลังทำ"));
    setToolTip(accessibleTitle + QStringLiteral(": %1").arg(running));
    // The icon's colour does not reach the caption, so the style sheet sets the text colour
    // separately.
    setStyleSheet(running > 0 ? QStringLiteral("QToolButton { color: #9ecbe0; font-size: 12px; font-weight: 600; "
                                               "padding: 2px 6px; }")
                              : QStringLiteral("QToolButton { color: #7d868a; font-size: 12px; padding: 2px 6px; }"));
}

} // namespace corvalo
