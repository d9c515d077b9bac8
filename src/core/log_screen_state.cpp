#include "core/log_screen_state.h"

#include "core/record/resumption.h"

namespace corvalo {

LogScreenState::LogScreenState(const Services &services, QString place, PickRule pickRule, QObject *parent)
    : JobScreenState(services, std::move(place), std::move(pickRule), parent)
    , _logs(new LiveLog(this))
{
}

LogScreenState::LogScreenState(QObject *parent)
    : JobScreenState(parent)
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

void LogScreenState::_reportEnd(const JobResult &end, const QString &prefix)
{
    if (const std::optional<QString> line = endLine(end, prefix)) {
        update([&] {
            _logs->append(*line);
            if (!end.stopped && end.explanation)
                _logs->append(*end.explanation);
        });
    }
    _scrollToBottom();
}

void LogScreenState::showFetch(const std::optional<QString> &line)
{
    if (!line)
        return;
    update([&] { _logs->append(*line); });
    _scrollToBottom();
}

void LogScreenState::followResumption(const QString &tool, std::function<void()> goOn)
{
    Resumption *resumption = m_services.resumption;
    connect(resumption, &Resumption::handed, this, [tool, goOn](const QString &to) {
        if (to == tool)
            goOn();
    });
    // Handed before this screen was made (the offer taken while another screen showed):
    // it goes on once the screen is in place.
    if (resumption->isHandedTo(tool))
        QMetaObject::invokeMethod(this, goOn, Qt::QueuedConnection);
}

} // namespace corvalo
