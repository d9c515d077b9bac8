#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace corvalo::testing {

// Writes a whole file; a file that cannot be written fails the running test.
void writeFile(const QString &path, const QByteArray &content);
// A whole file's bytes, or "<missing>" when it cannot be read.
QByteArray readFile(const QString &path);
// Runs `write` with the process's file size limit at 4 KiB, which stands in for a full
// disk; true when it threw a Failure.
bool failsOnAFullDisk(const std::function<void()> &write);

} // namespace corvalo::testing
