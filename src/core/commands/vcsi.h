#pragma once

#include "core/commands/docker.h"

// The contact-sheet maker's command line, run by the vcsi image in the host folder
// mounted at /data.
namespace corvalo::commands {

struct SheetOptions
{
    QString folder;     // the host folder, mounted at /data
    QString videoName;  // the video's bare name in /data
    QString grid;       // columns x rows, "4x4"
    int width = 0;      // the sheet's total width in pixels
    QString outputName; // the sheet's bare name in /data
};

// The video first, then "-g" GRID, "-w" WIDTH and "-o" OUTPUT.
QStringList contactSheet(const SheetOptions &options);

} // namespace corvalo::commands
