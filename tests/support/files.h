#pragma once

#include <QByteArray>
#include <QString>

namespace corvalo::testing {

// Writes a whole file; a file that cannot be written fails the running test.
void writeFile(const QString &path, const QByteArray &content);
// A whole file's bytes, or "<missing>" when it cannot be read.
QByteArray readFile(const QString &path);

} // namespace corvalo::testing
