#include "ui/shell/tool_update_control.h"
#include "ui/view_pieces.h"

#include "core/jobs/progress.h"
#include "core/screens/tool_update_state.h"
#include "core/services.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/thin_progress_bar.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace corvalo {

ToolUpdateControl::ToolUpdateControl(Services &services, QWidget *parent)
    : RailFootButton(QStringLiteral("toolUpdateButton"), QStringLiteral("cloud_sync"), parent)
    , m_state(new ToolUpdateState(services, this))
    , m_panel(new QDialog(this))
    , m_status(new QLabel(m_panel))
    , m_bar(new ThinProgressBar(m_panel))
    , m_results(new QWidget(m_panel))
    , m_answerRows(new QVBoxLayout(m_results))
    , m_stop(new QPushButton(QStringLiteral("⏹️ หยุด"), m_panel))
    , m_close(new QPushButton(QStringLiteral("ปิด"), m_panel))
{
    setAccessibleName(name);
    setText(name);
    setToolTip(name);

    m_panel->setObjectName(QStringLiteral("toolUpdatePanel"));
    m_panel->setWindowTitle(name);
    m_panel->setAccessibleName(name);
    // Wide enough for an image's answer on a line or two; the panel grows to show every
    // answer at once (see redraw()).
    m_panel->setMinimumWidth(560);
    auto *layout = new QVBoxLayout(m_panel);
    layout->setSpacing(10);
    m_status->setObjectName(QStringLiteral("toolUpdateStatus"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    m_bar->setObjectName(QStringLiteral("toolUpdateProgress"));
    m_bar->setAccessibleName(QStringLiteral("ความคืบหน้า"));
    m_bar->setFixedHeight(6);
    layout->addWidget(m_bar);
    m_results->setObjectName(QStringLiteral("toolUpdateResults"));
    m_results->setAccessibleName(QStringLiteral("ผลการอัปเดต"));
    m_answerRows->setContentsMargins(0, 0, 0, 0);
    m_answerRows->setSpacing(2);
    m_answerRows->addStretch(1); // the answers stand at the top, one under the other
    layout->addWidget(m_results, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_stop->setObjectName(QStringLiteral("toolUpdateStop"));
    m_stop->setAccessibleName(QStringLiteral("หยุด"));
    buttons->addWidget(m_stop);
    m_close->setObjectName(QStringLiteral("toolUpdateClose"));
    m_close->setAccessibleName(QStringLiteral("ปิด"));
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    connect(this, &QToolButton::clicked, this, &ToolUpdateControl::start);
    connect(m_stop, &QPushButton::clicked, m_state, &ToolUpdateState::_stop);
    connect(m_close, &QPushButton::clicked, m_panel, &QDialog::hide);
    connect(m_state, &ScreenState::changed, this, &ToolUpdateControl::redraw);
    redraw();
}

void ToolUpdateControl::start()
{
    if (m_state->_isUpdating) {
        m_panel->show();
        m_panel->raise();
        return;
    }
    m_state->_updateTools();
    if (m_state->_isUpdating) {
        m_panel->show();
        m_panel->raise();
    }
}

void ToolUpdateControl::redraw()
{
    const bool running = m_state->_isUpdating;
    QStringList shown;
    for (const QLabel *answer : std::as_const(m_answers))
        shown.append(answer->text());
    const bool grown = shown != m_state->_results || m_state->_statusMessage != m_status->text();
    m_status->setText(m_state->_statusMessage);
    showAnswers(m_state->_results);
    m_stop->setVisible(running);
    m_bar->setVisible(running);
    const std::optional<double> percent = m_state->_progress.percent;
    if (percent) {
        m_bar->setRange(0, 100);
        m_bar->setValue(int(std::floor(*percent)));
    } else {
        m_bar->setRange(0, 0);
    }
    // Every image's answer readable at once: the panel takes the height its wrapped lines
    // need at its width, instead of keeping the height it had when it opened.
    if (grown) {
        m_panel->layout()->activate();
        const int width = m_panel->width();
        const int height = m_panel->layout()->totalHeightForWidth(width);
        if (height > m_panel->height())
            m_panel->resize(width, height);
    }
}

// A label for each answer, its text its own: a screen reader reads every answer, and
// not a name that stands for them all.
void ToolUpdateControl::showAnswers(const QStringList &answers)
{
    while (m_answers.size() > answers.size())
        delete m_answers.takeLast();
    while (m_answers.size() < answers.size()) {
        auto *answer = new QLabel(m_results);
        answer->setObjectName(QStringLiteral("toolUpdateAnswer"));
        answer->setTextFormat(Qt::PlainText);
        answer->setWordWrap(true);
        answer->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_answerRows->insertWidget(int(m_answers.size()), answer);
        answer->show(); // now, not later: the panel measures its answers right after this

        m_answers.append(answer);
    }
    for (qsizetype i = 0; i < answers.size(); ++i)
        if (m_answers[i]->text() != answers[i])
            m_answers[i]->setText(answers[i]);
}

} // namespace corvalo
