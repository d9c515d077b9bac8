#include "ui/shell/jobs_list.h"
#include "ui/view_pieces.h"

#include "core/jobs/session_jobs.h"
#include "core/jobs/job.h"
#include "core/jobs/progress.h"
#include "core/platform/url_opener.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/thin_progress_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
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
    if (progress.percent) {
        bar->setRange(0, 100);
        bar->setValue(int(std::lround(*progress.percent)));
    } else {
        bar->setRange(0, 0); // busy: nothing measurable
    }
}

} // namespace

JobsList::JobsList(SessionJobs &jobs, UrlOpener &urls, QWidget *parent)
    : QWidget(parent)
    , m_jobs(jobs)
    , m_urls(urls)
    , m_rows(new QVBoxLayout(this))
    , m_tick(new QTimer(this))
{
    setObjectName(QStringLiteral("jobsList"));
    setAccessibleName(title);
    m_rows->setContentsMargins(16, 16, 16, 16);
    m_rows->setSpacing(0);
    // The time a running job has run moves on once a second, only while one runs.
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &JobsList::tick);
    connect(&m_jobs, &SessionJobs::changed, this, &JobsList::rebuild);
    rebuild();
}

void JobsList::rebuild()
{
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
            column->addWidget(endedRow(job));
    }
    column->addStretch(1);
    m_rows->addWidget(m_content);
    m_content->show();
    if (running.isEmpty())
        m_tick->stop();
    else
        m_tick->start();
}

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
    stop->setEnabled(!job->isStopRequested());
    line->addWidget(stop);
    layout->addLayout(line);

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
    connect(job, &Job::progressChanged, text, redraw);
    // The job's own stop, as its screen's button gives it: the job ends as it would there.
    connect(stop, &QPushButton::clicked, job, [guard, stop] {
        if (guard)
            guard->stop();
        stop->setEnabled(false);
    });
    m_clocks.append({guard, text});
    return row;
}

QWidget *JobsList::endedRow(Job *job)
{
    auto *row = new QFrame(m_content);
    row->setObjectName(QStringLiteral("endedJobRow"));
    row->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(4);

    const QString summary = job->summary().isEmpty() ? job->description() : job->summary();
    layout->addWidget(textLabel(summary, QStringLiteral("jobEndLine"), row));
    if (!job->explanation().isEmpty())
        layout->addWidget(textLabel(job->explanation(), QStringLiteral("jobExplanation"), row, true));
    if (job->notRun() > 0)
        layout->addWidget(textLabel(Job::notRunLine(job->notRun()), QStringLiteral("jobNotRun"), row, true));

    auto *line = new QHBoxLayout;
    line->addWidget(textLabel(job->description() + QStringLiteral(" · ") + progress::elapsedText(job->elapsed()),
                              QStringLiteral("jobEndedFacts"), row, true),
                    1);
    if (const std::optional<QString> output = job->output()) {
        auto *reveal = new QPushButton(revealCaption, row);
        reveal->setObjectName(QStringLiteral("jobRevealButton"));
        reveal->setAccessibleName(revealCaption);
        reveal->setAccessibleDescription(*output);
        reveal->setToolTip(*output);
        reveal->setIcon(icons::icon(QStringLiteral("folder_open"), theme::onSurface()));
        pieces::makeClickable(reveal);
        reveal->setAutoDefault(false);
        UrlOpener *urls = &m_urls;
        const QString path = *output;
        connect(reveal, &QPushButton::clicked, this, [urls, path] { urls->reveal(path); });
        line->addWidget(reveal);
    }
    layout->addLayout(line);
    return row;
}

void JobsList::tick()
{
    for (const auto &[job, label] : m_clocks) {
        if (job && label)
            label->setText(runningText(*job));
    }
}

JobsDialog::JobsDialog(SessionJobs &jobs, UrlOpener &urls, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("jobsDialog"));
    setWindowTitle(JobsList::title);
    setAccessibleName(JobsList::title);
    setModal(false);
    resize(520, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("jobsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(new JobsList(jobs, urls, scroll));
    layout->addWidget(scroll);
}

JobsButton::JobsButton(SessionJobs &jobs, UrlOpener &urls, QWidget *parent)
    : QToolButton(parent)
    , m_jobs(jobs)
    , m_urls(urls)
{
    setObjectName(QStringLiteral("jobsButton"));
    setAccessibleName(accessibleTitle);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(16, 16));
    setAutoRaise(true);
    pieces::makeClickable(this);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QToolButton::clicked, this, &JobsButton::openList);
    connect(&m_jobs, &SessionJobs::changed, this, &JobsButton::redraw);
    redraw();
}

JobsButton::~JobsButton()
{
    if (m_dialog)
        m_dialog->deleteLater();
}

void JobsButton::openList()
{
    if (!m_dialog)
        m_dialog = new JobsDialog(m_jobs, m_urls, window());
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

void JobsButton::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier)
        click();
    else
        QToolButton::keyPressEvent(event);
}

void JobsButton::redraw()
{
    const qsizetype running = m_jobs.running().size();
    // Quiet while nothing runs: the list of ended jobs stays one step away.
    const QColor colour = running > 0 ? theme::primary() : theme::dimmed();
    setIcon(icons::icon(QStringLiteral("sync"), colour));
    setText(running > 0 ? QStringLiteral("งาน %1").arg(running) : QStringLiteral("งาน"));
    setAccessibleDescription(running > 0 ? QStringLiteral("กำลังทำ %1 งาน").arg(running)
                                         : QStringLiteral("ไม่มีงานที่กำลังทำ"));
    setToolTip(accessibleTitle + QStringLiteral(": %1").arg(running));
    setStyleSheet(running > 0 ? QStringLiteral("QToolButton { color: #9ecbe0; font-size: 12px; font-weight: 600; "
                                               "padding: 2px 6px; }")
                              : QStringLiteral("QToolButton { color: #7d868a; font-size: 12px; padding: 2px 6px; }"));
}

} // namespace corvalo
