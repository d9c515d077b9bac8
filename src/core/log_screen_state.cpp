#include "core/log_screen_state.h"

namespace corvalo {

LogScreenState::LogScreenState(QObject *parent)
    : ScreenState(parent)
    , _logs(new LiveLog(this))
{
}

void LogScreenState::_scrollToBottom()
{
    Q_EMIT scrollToBottomRequested();
}

void LogScreenState::_reportFailure(const std::optional<QString> &failure, const QString &prefix)
{
    if (failure)
        update([&] { _logs->append(prefix + *failure); });
}

} // namespace corvalo
