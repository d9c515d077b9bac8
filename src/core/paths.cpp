/*
 * Splits and joins paths as plain text, and trims text at both ends. stem() cuts off just what
 * extension() returns, so the two put together give the file name back.
 */
#include "core/paths.h"

#include <algorithm>

namespace corvalo::paths {

QString baseName(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString extension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.mid(dot) : QString();
}

QString stem(const QString &fileName)
{
    return fileName.left(fileName.size() - extension(fileName).size());
}

QString parentFolder(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // The last "/" of "/clip.mkv" is at 0 and a bare name gives -1: both come to "/".
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString join(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

} // namespace corvalo::paths

namespace corvalo {

namespace {
bool isTrimmable(QChar c)
{
    // QChar::isSpace() does not count U+FEFF as white space.
    return c.isSpace() || c == QChar(0xFEFF);
}
} // namespace

bool isBlank(QStringView text)
{
    return std::all_of(text.begin(), text.end(), isTrimmable);
}

QString trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmable(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmable(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace corvalo
