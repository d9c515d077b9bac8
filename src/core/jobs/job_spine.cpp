#include "core/jobs/job_spine.h"

#include "core/services.h"

namespace corvalo {

JobSpine::JobSpine(ContainerRunner::SearchPath searchPath)
    : runner(std::move(searchPath))
{
}

void JobSpine::lendTo(Services &services)
{
    services.runner = &runner;
    services.images = &images;
    services.containerUser = &user;
    services.jobs = &jobs;
    services.engine = &engine;
}

} // namespace corvalo
