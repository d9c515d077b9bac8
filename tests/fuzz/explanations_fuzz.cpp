// A tool's error output, whatever it holds, through the rules that explain a failed run.
//
// Input: the first byte picks the tool (its low two bits) and whether the run went
// through a proxy (bit 2); the next byte is the exit code; the rest is the output as
// UTF-8, and after a 0xFF byte (never part of UTF-8) the name of a file the run left
// incomplete. A line is given exactly when a rule is named, begins with "💡 ", holds no
// line break and names the incomplete file; exit code 0 gives none; and more output after
// the same output never reaches a rule further down the table (the first match wins).

#include "fuzz_require.h"
#include "core/jobs/explanations.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

using namespace corvalo::explain;

namespace {

qsizetype indexOf(const std::optional<QString> &rule)
{
    static const QStringList ids = ruleIds();
    return rule ? ids.indexOf(*rule) : ids.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const Tool tool = Tool(data[0] & 3);
    const bool proxy = (data[0] & 4) != 0;
    const int exitCode = data[1];
    const QByteArray rest(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    const qsizetype cut = rest.indexOf('\xff');
    const QString output = QString::fromUtf8(cut < 0 ? rest : rest.left(cut));
    const QString incomplete = cut < 0 ? QString() : QString::fromUtf8(rest.mid(cut + 1));

    const ToolFailure failure{tool, exitCode, output, incomplete, proxy};
    const std::optional<QString> rule = ruleFor(failure);
    const std::optional<QString> line = forRun(failure);
    require(rule.has_value() == line.has_value());
    if (exitCode == 0)
        require(!line);
    if (line) {
        require(ruleIds().contains(*rule));
        require(line->startsWith(QStringLiteral("💡 ")));
        require(!line->contains(u'\n'));
        if (!incomplete.isEmpty())
            require(line->endsWith(incompleteSentence(incomplete)));
    }

    // The output split in two: the first half alone reaches no earlier rule than the whole.
    const QString half = output.left(output.size() / 2);
    require(indexOf(ruleFor({tool, exitCode, output, {}, proxy}))
            <= indexOf(ruleFor({tool, exitCode, half, {}, proxy})));
    return 0;
}
