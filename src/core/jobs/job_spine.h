#pragma once

#include "core/engine/engine_choice.h"
#include "core/jobs/container_runner.h"
#include "core/jobs/container_user.h"
#include "core/jobs/session_jobs.h"
#include "core/jobs/tool_images.h"

namespace corvalo {

struct Services;

// The four rooms of a job, made together and in the order they depend on each other:
// the runner, then the images and the container's user, which prepare each of its
// `docker run`s in that order (the image made sure of, then the user's options), then
// the jobs of the session, which wait for the runner when they stop all.
struct JobSpine
{
    explicit JobSpine(ContainerRunner::SearchPath searchPath = toolSearchPath);
    JobSpine(const JobSpine &) = delete;
    JobSpine &operator=(const JobSpine &) = delete;

    // Points the set's runner, images, container user and jobs at these.
    void lendTo(Services &services);

    ContainerRunner runner;
    ToolImages images{runner};
    ContainerUser user{runner};
    // The engine the tools run on (this computer's until another is chosen); it maps
    // the folders each run mounts.
    EngineChoice engine{runner};
    SessionJobs jobs{runner};
};

} // namespace corvalo
