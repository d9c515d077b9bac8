// The membership service's answer as the sign-in exchange reads it: a status, the
// Content-Type header and the body, decoded by the content type and read as JSON.
//
// Input: two bytes of status (big-endian, modulo 600), then the Content-Type up to the
// first line break, then the body.

#include "fuzz_require.h"
#include "core/session/sign_in.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

using namespace corvalo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int status = ((data[0] << 8) | data[1]) % 600;
    const QByteArray rest(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    const qsizetype lineEnd = rest.indexOf('\n');
    const QByteArray contentType = lineEnd < 0 ? rest : rest.left(lineEnd);
    const QByteArray body = lineEnd < 0 ? QByteArray() : rest.mid(lineEnd + 1);

    const QString text = decodeAnswer(body, contentType);
    try {
        const SignInAnswer answer = readAnswer(status, text);
        // A member only on 200, and then no message; otherwise a message to show.
        require(answer.member.has_value() == (status == 200));
        require(answer.member ? answer.message.isEmpty() : true);
    } catch (const Failure &) {
        // An answer that cannot be read is reported this way and no other.
    }
    return 0;
}
