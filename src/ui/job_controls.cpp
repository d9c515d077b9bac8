#include "ui/job_controls.h"
#include "ui/view_pieces.h"

#include "core/job_screen_state.h"
#include "core/jobs/progress.h"
#include "ui/theme.h"
#include "ui/thin_progress_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace corvalo {

JobControls::JobControls(JobScreenState *state, QWidget *parent)
    : QObject(parent)
    , m_state(state)
    , m_stop(new QPushButton(stopText, parent))
    , m_row(new QWidget(parent))
    , m_bar(new ThinProgressBar(m_row))
    , m_text(new QLabel(m_row))
{
    m_stop->setObjectName(QStringLiteral("stopButton"));
    m_stop->setAccessibleName(stopName);
    m_stop->setMinimumHeight(40);
    pieces::makeClickable(m_stop);

    m_row->setObjectName(QStringLiteral("progressRow"));
    auto *layout = new QHBoxLayout(m_row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_bar->setAccessibleName(progressName);
    m_bar->setRange(0, 100);
    m_bar->setFixedHeight(6);
    layout->addWidget(m_bar, 1);
    m_text->setObjectName(QStringLiteral("progressText"));
    pieces::dim(m_text);
    layout->addWidget(m_text);

    // Their room is kept while they are hidden: a job that starts or ends moves nothing
    // on the screen, and the log below keeps its size (no re-wrap of its lines).
    for (QWidget *widget : {static_cast<QWidget *>(m_stop), m_row}) {
        QSizePolicy policy = widget->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        widget->setSizePolicy(policy);
    }

    connect(m_stop, &QPushButton::clicked, state, &JobScreenState::_stop);
    connect(state, &ScreenState::changed, this, &JobControls::redraw);
    redraw();
}

QBoxLayout *JobControls::around(QWidget *mainButton, bool stretch)
{
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(mainButton, stretch ? 1 : 0);
    buttons->addWidget(m_stop);
    if (!stretch)
        buttons->addStretch(1);
    auto *column = new QVBoxLayout;
    column->setSpacing(8);
    column->addLayout(buttons);
    column->addWidget(m_row);
    return column;
}

void JobControls::redraw()
{
    const bool running = !m_state->_job.isNull();
    m_stop->setVisible(running);
    m_row->setVisible(running);
    if (!running)
        return;
    const JobProgress &progress = m_state->_progress;
    if (progress.percent) {
        m_bar->setRange(0, 100);
        m_bar->setValue(int(std::lround(*progress.percent)));
    } else {
        m_bar->setRange(0, 0); // busy: nothing measurable
    }
    const QString text = progress::progressText(progress);
    m_text->setText(text);
    m_bar->setAccessibleDescription(text);
}

} // namespace corvalo
