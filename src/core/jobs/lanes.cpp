#include "core/jobs/lanes.h"

#include "core/jobs/job.h"

#include <exception>

namespace corvalo {

QCoro::Task<> awaitLanes(std::vector<QCoro::Task<>> turns)
{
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
