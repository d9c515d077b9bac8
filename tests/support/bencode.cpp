/*
 * Turns bencoded bytes into a tree of Bencode values by recursive descent, and looks up entries in
 * the dictionaries of that tree. decodeBencode runs one Reader over the data; its value() picks
 * the form from the next byte and calls itself for nested elements, while a single offset moves
 * forward through the bytes. Whatever breaks the format throws Malformed with the offset of the
 * trouble, and decodeBencode turns that into an empty result and an error text.
 */
#include "support/bencode.h"

#include <limits>
#include <stdexcept>

namespace corvalo::testing {

const Bencode *Bencode::find(const QByteArray &key) const
{
    if (kind != Kind::Dictionary)
        return nullptr;
    // The index found in keys fits items because the reader appends to both for each entry. The
    // pointer returned stays good only while this value lives and its items are unchanged.
    const qsizetype index = keys.indexOf(key);
    return index < 0 ? nullptr : &items[std::size_t(index)];
}

namespace {

struct Malformed : std::runtime_error
{
    Malformed(const char *what, qsizetype at)
        : std::runtime_error(QStringLiteral("%1 at byte %2").arg(QLatin1String(what)).arg(at).toStdString())
    {
    }
};

class Reader
{
public:
    explicit Reader(const QByteArray &data)
        : m_data(data)
    {
    }

    Bencode value(int depth = 0)
    {
        // Bounds the recursion, so a long run of "l" bytes cannot exhaust the stack. The outermost
        // value has depth 0: 65 lists inside one another pass, a 66th is refused.
        if (depth > 64)
            throw Malformed("nesting too deep", m_at);
        const char c = peek();
        if (c == 'i')
            return integer();
        if (c >= '0' && c <= '9') {
            Bencode v;
            v.kind = Bencode::Kind::Bytes;
            v.bytes = bytes();
            return v;
        }
        if (c == 'l') {
            ++m_at;
            Bencode v;
            v.kind = Bencode::Kind::List;
            // An unclosed list cannot loop forever, since peek() throws at the end of the data.
            while (peek() != 'e')
                v.items.push_back(value(depth + 1));
            ++m_at;
            return v;
        }
        if (c == 'd') {
            ++m_at;
            Bencode v;
            v.kind = Bencode::Kind::Dictionary;
            while (peek() != 'e') {
                const char k = peek();
                if (k < '0' || k > '9')
                    throw Malformed("dictionary key that is not a byte string", m_at);
                // Kept because bytes() moves m_at past the key before its order is checked.
                const qsizetype keyAt = m_at;
                QByteArray key = bytes();
                // Compared before the append, while last() is still the previous key. "a" then "b"
                // passes; "b" then "a", or "a" twice, does not.
                if (!v.keys.isEmpty() && !(v.keys.last() < key))
                    throw Malformed("dictionary key out of order or repeated", keyAt);
                v.keys.append(key);
                v.items.push_back(value(depth + 1));
            }
            ++m_at;
            return v;
        }
        throw Malformed("unexpected byte", m_at);
    }

    bool atEnd() const { return m_at == m_data.size(); }
    qsizetype position() const { return m_at; }

private:
    char peek() const
    {
        if (m_at >= m_data.size())
            throw Malformed("unexpected end", m_at);
        return m_data.at(m_at);
    }

    // Digits up to `end`, with an optional leading "-" when `signedNumber`.
    qint64 number(char end, bool signedNumber)
    {
        const qsizetype start = m_at;
        const bool negative = signedNumber && peek() == '-';
        if (negative)
            ++m_at;
        const qsizetype digitsAt = m_at;
        qint64 n = 0;
        while (peek() != end) {
            const char c = peek();
            if (c < '0' || c > '9')
                throw Malformed("not a digit", m_at);
            // Tested before the multiplication, which could otherwise overflow. With n at
            // 922337203685477580 a further 7 gives the largest qint64 and passes, while an 8 is
            // refused.
            if (n > (std::numeric_limits<qint64>::max() - (c - '0')) / 10)
                throw Malformed("number too large", start);
            n = n * 10 + (c - '0');
            ++m_at;
        }
        const qsizetype digits = m_at - digitsAt;
        if (digits == 0)
            throw Malformed("number without digits", start);
        // A lone "0" is valid, "03" is not. "-03" also ends here, which leaves only "-0" for the
        // next check.
        if (digits > 1 && m_data.at(digitsAt) == '0')
            throw Malformed("number with a leading zero", start);
        if (negative && n == 0)
            throw Malformed("negative zero", start);
        ++m_at; // the end mark
        return negative ? -n : n;
    }

    Bencode integer()
    {
        ++m_at; // 'i'
        Bencode v;
        v.kind = Bencode::Kind::Integer;
        v.integer = number('e', true);
        return v;
    }

    QByteArray bytes()
    {
        const qint64 length = number(':', false);
        // Without this, mid() would quietly return a shorter array: "5:abc" claims 5 bytes where 3
        // are left.
        if (length > m_data.size() - m_at)
            throw Malformed("byte string longer than the data", m_at);
        QByteArray b = m_data.mid(m_at, qsizetype(length));
        m_at += qsizetype(length);
        return b;
    }

    // A reference, so the array has to outlive the reader.
    const QByteArray &m_data;
    qsizetype m_at = 0;
};

} // namespace

std::optional<Bencode> decodeBencode(const QByteArray &data, QString *error)
{
    try {
        Reader reader(data);
        Bencode v = reader.value();
        // value() stops after one value: in "i1ei2e" it ends at offset 3, and the rest is refused
        // here.
        if (!reader.atEnd())
            throw Malformed("bytes after the value", reader.position());
        return v;
    } catch (const Malformed &malformed) {
        if (error)
            *error = QString::fromUtf8(malformed.what());
        return std::nullopt;
    }
}

} // namespace corvalo::testing
