#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

// A strict reader of bencoded data, the encoding of .torrent files.
namespace corvalo::testing {

struct Bencode
{
    enum class Kind { Integer, Bytes, List, Dictionary };

    Kind kind = Kind::Integer;
    qint64 integer = 0;
    QByteArray bytes;
    std::vector<Bencode> items; // the list's elements, or the dictionary's values
    QList<QByteArray> keys;     // the dictionary's keys, in order, one for each value

    // The value under `key` of a dictionary; nullptr when this is no dictionary or the
    // key is not there.
    const Bencode *find(const QByteArray &key) const;
};

// Decodes one whole value. Fails, with a description in `error`, on anything a
// well-formed file does not hold: a truncated value, an integer with a leading zero or
// "-0", a dictionary whose keys are not byte strings in ascending order, or bytes after
// the value.
std::optional<Bencode> decodeBencode(const QByteArray &data, QString *error = nullptr);

} // namespace corvalo::testing
