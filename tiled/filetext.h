#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How the text of a map file is read and quoted: numbers in attributes,
// colours, paths named inside a file, numbers of JSON properties as text,
// and the short quotes that messages make of a file's values. The rules are
// those the reader has always applied (they were Qt's QString conversions
// and QDir::cleanPath), so that a map reads and a message reads as before.
namespace tiled::text {

// A decimal whole number as an attribute holds it: blanks (space, tab, line
// breaks, vertical tab, form feed) around it, a sign, leading zeros; within
// the range of the type.
std::optional<int> parseInt(std::string_view text);
std::optional<std::uint32_t> parseUInt(std::string_view text);

// A hexadecimal number of at most 32 bits, with the same blanks and sign and
// an optional "0x".
std::optional<std::uint32_t> parseHex(std::string_view text);

// "#RRGGBB", "RRGGBB" or "#AARRGGBB" (or without the '#') as 0xRRGGBB.
std::optional<std::uint32_t> parseColour(std::string_view text);

// At most `units` UTF-16 code units of UTF-8 text, as messages quote a
// file's values; a character cut in half becomes '?'.
std::string leftUtf16(std::string_view text, std::size_t units);

// The length of UTF-8 text in UTF-16 code units.
std::size_t utf16Length(std::string_view text);

// Whether a is before b in the order of their UTF-16 code units (the order
// the map's properties are kept and written in).
bool utf16Less(std::string_view a, std::string_view b);

// A path with its separators collapsed, "." parts dropped and ".." parts
// taken back against the part before them where there is one; "" stays "".
std::string cleanPath(std::string_view path);

// `relative` as named inside `file`: an absolute path stays, a relative one
// is taken from the file's folder. Both cleaned.
std::string resolveAgainst(std::string_view file, std::string_view relative);

// A JSON number as the text of a property: a whole number within 64 bits in
// decimal, any other in the shorter of its plain and its exponent forms (the
// shortest digits that read back the same), the plain one on a tie.
std::string numberText(double value);

// One character of UTF-8 text at `i`, which moves past it: its code point,
// or U+FFFD for a byte that does not start a whole, well-formed character.
char32_t nextCodePoint(std::string_view text, std::size_t &i);

// A code point appended as UTF-8.
void appendUtf8(std::string &out, char32_t cp);

// Latin-1 text (one character a byte) as UTF-8, and UTF-8 as Latin-1 with
// '?' for what Latin-1 does not hold.
std::string latin1ToUtf8(std::string_view text);
std::string utf8ToLatin1(std::string_view text);

} // namespace tiled::text
