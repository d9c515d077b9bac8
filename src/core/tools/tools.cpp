#include "core/tools/tools.h"

namespace corvalo::tools {

const QList<Tool> &all()
{
    static const QList<Tool> table{
        {.image = ffmpegImage, .explainedAs = explain::Tool::Ffmpeg, .updated = true, .inBatch = true},
        {.image = vcsiImage, .explainedAs = explain::Tool::ContactSheet, .updated = true, .inBatch = true},
        {.image = mktorrentImage, .explainedAs = explain::Tool::Torrent, .updated = true, .inBatch = true},
        {.image = ytdlpImage, .explainedAs = explain::Tool::Downloader, .updated = true, .inBatch = false},
        {.image = mediainfoImage, .explainedAs = explain::Tool::MediaInfo, .updated = true, .inBatch = true},
    };
    return table;
}

namespace {
template<class Keep>
QStringList imagesWhere(Keep keep)
{
    QStringList list;
    for (const Tool &tool : all())
        if (keep(tool))
            list.append(tool.image);
    return list;
}
} // namespace

QStringList images()
{
    return imagesWhere([](const Tool &) { return true; });
}

QStringList updatedImages()
{
    return imagesWhere([](const Tool &tool) { return tool.updated; });
}

QStringList batchImages()
{
    return imagesWhere([](const Tool &tool) { return tool.inBatch; });
}

explain::Tool explainedAs(const QString &image)
{
    for (const Tool &tool : all())
        if (tool.image == image)
            return tool.explainedAs;
    return explain::Tool::Ffmpeg;
}

QString folderOf(const QString &image)
{
    return image.section(u'/', -1);
}

} // namespace corvalo::tools
