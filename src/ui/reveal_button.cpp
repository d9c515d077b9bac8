#include "ui/reveal_button.h"
#include "ui/view_pieces.h"

#include "core/job_screen_state.h"
#include "ui/icons.h"
#include "ui/theme.h"

namespace corvalo {

RevealButton::RevealButton(JobScreenState *state, QWidget *parent)
    : QPushButton(icons::icon(QStringLiteral("folder_open"), theme::primary()), caption, parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("revealButton"));
    setAccessibleName(caption);
    setIconSize(pieces::iconSize);
    setMinimumHeight(36);
    pieces::makeClickable(this);
    // Its room is kept while it is hidden: the log or the status text beside it does not
    // move when a job's output is offered.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    connect(this, &QPushButton::clicked, state, &JobScreenState::_revealOutput);
    connect(state, &ScreenState::changed, this, &RevealButton::redraw);
    redraw();
}

void RevealButton::redraw()
{
    const QString path = m_state->_revealPath.value_or(QString());
    setVisible(!path.isEmpty());
    setToolTip(path);
    setAccessibleDescription(path);
}

} // namespace corvalo
