#include "core/commands/mediainfo.h"

namespace corvalo::commands {

QStringList mediaReport(const QString &folder, const QString &videoName)
{
    QStringList arguments = runIn(folder, dataFolder, mediainfoImage);
    arguments += bareName(videoName);
    return arguments;
}

} // namespace corvalo::commands
