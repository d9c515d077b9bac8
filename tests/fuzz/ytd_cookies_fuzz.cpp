// The content of a cookies file the user picks, through the check that decides whether
// the downloader may read it, and the copy it gets.

#include "fuzz_require.h"
#include "core/screens/ytd_cookies.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

using namespace corvalo::ytd;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const CookiesCheck check = checkCookies(bytes);
    if (!check.usable()) {
        require(check.copy.isEmpty());
        require(check.line >= 0 && check.line <= bytes.count('\n') + bytes.count('\r') + 1);
        return 0;
    }
    // The copy begins with a header the downloader knows, holds the file after its
    // byte-order mark, and is taken as it stands: checked again, it is its own copy.
    require(check.copy.startsWith("# Netscape HTTP Cookie File") || check.copy.startsWith("# HTTP Cookie File"));
    require(check.copy.endsWith(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes));
    const CookiesCheck again = checkCookies(check.copy);
    require(again.usable() && again.copy == check.copy);
    return 0;
}
