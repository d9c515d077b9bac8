#pragma once

#include <QString>

// Helpers for absolute POSIX paths as the tool screens use them. They work on the
// text alone and never touch the file system.
namespace corvalo::paths {

// The last path component: "/a/b/clip.mkv" gives "clip.mkv".
QString baseName(const QString &path);

// The part of a file name from its last "." on, the dot included. A name without a
// dot, or whose only dot is its first character, has none: the empty text.
QString extension(const QString &fileName);

// The file name without its extension ("a.b.mkv" gives "a.b"; ".clip" stays ".clip").
QString stem(const QString &fileName);

// The path without its last component and the "/" before it; "/" for the root folder.
QString parentFolder(const QString &path);

// Folder and name with exactly one "/" between them, none more when the folder is "/".
QString join(const QString &folder, const QString &name);

} // namespace corvalo::paths

namespace corvalo {

// Removes Unicode white space (line breaks included) and the byte-order mark U+FEFF
// at both ends of a text.
QString trimmed(const QString &text);

// True when nothing is left of the text once it is trimmed.
bool isBlank(QStringView text);

} // namespace corvalo
