#pragma once

#include <QString>
#include <QStringList>

// The converter's values of one run, computed from the chosen file and format alone,
// without side effects.
namespace corvalo::converter {

// What one conversion works on, fixed when the run starts.
struct ConversionPlan
{
    QString sourceFolder; // the source's folder, "/" for a file in the root folder
    QString sourceName;   // the source's file name, extension included
    QString outputName;   // the source name without its extension, "_converted." and the format
};

// The source name without its extension, then "_converted." and the format label in
// lower case: "show.s01e02.ts" with "MKV" gives "show.s01e02_converted.mkv".
QString converterOutputName(const QString &sourceName, const QString &format);

ConversionPlan planConversion(const QString &sourcePath, const QString &format);

// The plan's remux: ffmpeg copying every stream of the source into the output, both
// in the source folder.
QStringList converterArguments(const ConversionPlan &plan);

} // namespace corvalo::converter
