#pragma once

#include <QString>
#include <QStringList>

// The converter's values of one run and its `docker` command line, computed from the
// chosen file and format alone, without side effects.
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

// "run", "--rm", the mount of the source folder at /data, the ffmpeg image, then
// ffmpeg copying every stream of the source into the output. Both names are bare
// names in /data; a name beginning with "-" is handed over as "./NAME".
QStringList converterArguments(const ConversionPlan &plan);

} // namespace corvalo::converter
