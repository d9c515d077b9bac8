#pragma once

#include "core/job_screen_state.h"
#include "core/log/live_log.h"

#include <QString>

#include <functional>

#include <optional>

namespace corvalo {

// A screen whose jobs report through a live log (downloader, converter, torrent maker,
// batch). The view answers scrollToBottomRequested() by bringing the newest line into
// view once the next frame is drawn; the state never knows the view.
class LogScreenState : public JobScreenState
{
    Q_OBJECT
public:
    LogScreenState(const Services &services, QString place, PickRule pickRule, QObject *parent = nullptr);
    // A log screen that takes no input of the user's (see JobScreenState).
    explicit LogScreenState(QObject *parent = nullptr);

    LiveLog *const _logs;

    // Asks the view to keep the newest line in view.
    void _scrollToBottom();
    // When there is a failure: its line, `prefix` and the description, in one update.
    void _reportFailure(const std::optional<QString> &failure, const QString &prefix);
    // The stop line when the user stopped the job, else the failure as above and its
    // explanation, when a rule knows it, on the next line.
    void _reportEnd(const JobResult &end, const QString &prefix);

Q_SIGNALS:
    void scrollToBottomRequested();

protected:
    QString endSummary() const override { return _logs->last(); }
    // The fetch's line lands in the log, the newest line kept in view.
    void showFetch(const std::optional<QString> &line) override;
    // Calls `goOn` whenever work of an earlier session is handed to `tool` (see
    // Resumption), and once soon after construction when some already is.
    void followResumption(const QString &tool, std::function<void()> goOn);
};

} // namespace corvalo
