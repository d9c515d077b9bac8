#pragma once

// What the benchmarks share: the median they print and the quoting of the shell
// commands they time beside the program.

#include <QList>
#include <QString>

#include <algorithm>

namespace corvalo::bench {

inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

// `text` as one word of a POSIX shell command.
inline QString shellQuoted(const QString &text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

} // namespace corvalo::bench
