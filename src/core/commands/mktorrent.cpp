#include "core/commands/mktorrent.h"

namespace corvalo::commands {

QStringList makeTorrent(const TorrentOptions &options)
{
    QStringList arguments = runIn(options.folder, dataFolder, mktorrentImage);
    if (options.isPrivate)
        arguments += QStringLiteral("-p");
    arguments += {QStringLiteral("-l"), options.pieceLength,          QStringLiteral("-a"),        options.announce,
                  QStringLiteral("-o"), bareName(options.outputName), bareName(options.sourceName)};
    return arguments;
}

} // namespace corvalo::commands
