#include "core/commands/vcsi.h"

namespace corvalo::commands {

QStringList contactSheet(const SheetOptions &options)
{
    QStringList arguments = runIn(options.folder, dataFolder, vcsiImage);
    arguments += {bareName(options.videoName), QStringLiteral("-g"),           options.grid,
                  QStringLiteral("-w"),        QString::number(options.width), QStringLiteral("-o"),
                  bareName(options.outputName)};
    return arguments;
}

} // namespace corvalo::commands
