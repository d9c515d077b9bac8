#include "core/jobs/lanes.h"

#include "core/jobs/job.h"

#include <exception>
#include <vector>

namespace corvalo {

QCoro::Task<> runLanes(int lanes, std::function<QCoro::Task<>(int lane)> turn)
{
    std::vector<QCoro::Task<>> turns;
    for (int lane = 0; lane < lanes; ++lane)
        turns.push_back(turn(lane));
    std::exception_ptr stopped;
    for (QCoro::Task<> &running : turns) {
        try {
            co_await std::move(running);
        } catch (const JobStopped &) {
            stopped = std::current_exception();
        }
    }
    if (stopped)
        std::rethrow_exception(stopped);
}

} // namespace corvalo
