/*
 * Turns a chosen path and format into a plan, then the plan into the docker argument list that
 * runs ffmpeg with stream copy, so the data is rewrapped in another container without being
 * encoded again.
 */
#include "screens/converter_arguments.h"

#include "common/paths.h"
#include "tools/tool_arguments.h"

namespace corvalo::converter {

QString converterOutputName(const QString &sourceName, const QString &format)
{
    return paths::stem(sourceName) + QStringLiteral("_converted.") + format.toLower();
}

ConversionPlan planConversion(const QString &sourcePath, const QString &format)
{
    const QString sourceName = paths::baseName(sourcePath);
    return {paths::parentFolder(sourcePath), sourceName, converterOutputName(sourceName, format)};
}

QStringList converterArguments(const ConversionPlan &plan)
{
    QStringList arguments{QStringLiteral("run"), QStringLiteral("--rm")};
    arguments += tools::mountArguments(plan.sourceFolder, QStringLiteral("/data"));
    // "-y" answers ffmpeg's overwrite question in advance, so a second run replaces an earlier
    // output of the same name.
    arguments += {tools::ffmpegImage,           QStringLiteral("ffmpeg"),
                  QStringLiteral("-y"),         QStringLiteral("-i"),
                  tools::bareName(plan.sourceName), QStringLiteral("-c"),
                  QStringLiteral("copy"),       tools::bareName(plan.outputName)};
    return arguments;
}

} // namespace corvalo::converter
