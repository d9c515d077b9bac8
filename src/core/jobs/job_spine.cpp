#include "core/jobs/job_spine.h"

#include "core/services.h"

namespace corvalo {

JobSpine::JobSpine(ContainerRunner::SearchPath searchPath)
    : runner(std::move(searchPath))
{
    // The images found on one engine say nothing of another's.
    QObject::connect(&engine, &EngineChoice::changed, &images, [this] {
        images.forgetFound();
        user.forgetEngine();
    });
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
