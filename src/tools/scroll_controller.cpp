#include "tools/scroll_controller.h"

#include "tools/log_panel.h"

#include <QTimer>

namespace corvalo {

ScrollController::ScrollController(QObject *parent)
    : QObject(parent)
{
}

void ScrollController::attach(LogPanel *panel)
{
    m_panel = panel;
}

void ScrollController::detach(LogPanel *panel)
{
    if (m_panel == panel)
        m_panel = nullptr;
}

bool ScrollController::isAttached() const
{
    return !m_panel.isNull();
}

void ScrollController::scrollToBottom()
{
    // A zero timer runs after the update that asked for it has been drawn.
    QTimer::singleShot(0, this, [this] {
        if (m_panel && m_panel->isVisible())
            m_panel->animateToEnd();
    });
}

} // namespace corvalo
