#pragma once

#include "core/commands/docker.h"

// The media report's command line, run by the mediainfo image in the host folder
// mounted at /data.
namespace corvalo::commands {

// The report of the video, named by its bare name in /data: the report's "Complete
// name" line then shows that name and no folder of the user's.
QStringList mediaReport(const QString &folder, const QString &videoName);

} // namespace corvalo::commands
