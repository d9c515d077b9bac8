#include "core/screens/converter_arguments.h"

#include "core/paths.h"
#include "core/commands/ffmpeg.h"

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
    return commands::remux(plan.sourceFolder, plan.sourceName, plan.outputName);
}

} // namespace corvalo::converter
