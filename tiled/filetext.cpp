/*
 * Text helpers for Tiled files, all working on UTF-8 bytes. A decoder turns each malformed byte
 * into U+FFFD, and every UTF-16 measure built on it (length, truncation, ordering) counts units
 * per decoded code point. The integer and colour parsers share one digit reader with an upper
 * limit. Slash-separated paths are cleaned lexically, and doubles are printed in the shorter of
 * plain and scientific form.
 */
#include "tiled/filetext.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace tiled::text {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

int digitValue(char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    // Any non-digit, or a digit at or above the base such as 'a' in base 10, gives -1.
    return value < base ? value : -1;
}

// The magnitude and sign of a whole number, digits only after the sign (and
// the "0x" of a hexadecimal one); nothing past `limit`.
std::optional<std::uint64_t> parseMagnitude(std::string_view text, int base, bool signedType, bool *negative,
                                            std::uint64_t limit)
{
    text = trimmed(text);
    *negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        *negative = text.front() == '-';
        // A minus sign is refused for unsigned types; a plus sign is accepted for both.
        if (*negative && !signedType)
            return std::nullopt;
        text.remove_prefix(1);
    }
    // The prefix is dropped only when digits follow it, so '0x' alone is read as digits and fails
    // on 'x'.
    if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        const int digit = digitValue(c, base);
        if (digit < 0)
            return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        // Checking after each digit keeps value at most limit before the next multiply, so with
        // the callers' limits of at most 2^32 the product cannot overflow 64 bits.
        if (value > limit)
            return std::nullopt;
    }
    return value;
}

} // namespace

char32_t nextCodePoint(std::string_view text, std::size_t &i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms; 0xF4 is
    // the highest lead for code points up to U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // A sequence cut off by the end of the text, like every failure below, advances one byte and
    // yields U+FFFD, so decoding resumes at the next byte.
    if (i + static_cast<std::size_t>(length) > text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong two-byte forms are already excluded by the lead range; e.g. E0 80 80 decodes to 0,
    // which is below 0x800 and so overlong. Surrogates D800 to DFFF are rejected too.
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += static_cast<std::size_t>(length);
    return cp;
}

void appendUtf8(std::string &out, char32_t cp)
{
    // Byte count by range: one below 0x80, two below 0x800, three below 0x10000, otherwise four;
    // e.g. U+00E9 gives C3 A9.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

// A code point's place in UTF-16 order: characters past U+FFFF are written
// as surrogates, which come before U+E000.
std::uint32_t utf16Rank(char32_t cp)
{
    // U+10FFFF ranks 0x10D7FF, still below U+E000 at 0x10E000, which matches UTF-16 code-unit
    // order.
    if (cp < 0xD800)
        return cp;
    if (cp >= 0x10000)
        return 0xD800 + (cp - 0x10000);
    return cp + 0x100000;
}

} // namespace

std::optional<int> parseInt(std::string_view text)
{
    bool negative = false;
    const std::optional<std::uint64_t> magnitude
        = parseMagnitude(text, 10, true, &negative, std::uint64_t(std::numeric_limits<int>::max()) + 1);
    if (!magnitude || (!negative && *magnitude > std::uint64_t(std::numeric_limits<int>::max())))
        return std::nullopt;
    // Negating through int64 lets 2147483648 become INT_MIN without overflow.
    return negative ? static_cast<int>(-static_cast<std::int64_t>(*magnitude)) : static_cast<int>(*magnitude);
}

std::optional<std::uint32_t> parseUInt(std::string_view text)
{
    bool negative = false;
    const std::optional<std::uint64_t> magnitude = parseMagnitude(text, 10, false, &negative, 0xFFFFFFFFu);
    if (!magnitude)
        return std::nullopt;
    return static_cast<std::uint32_t>(*magnitude);
}

std::optional<std::uint32_t> parseHex(std::string_view text)
{
    bool negative = false;
    const std::optional<std::uint64_t> magnitude = parseMagnitude(text, 16, false, &negative, 0xFFFFFFFFu);
    if (!magnitude)
        return std::nullopt;
    return static_cast<std::uint32_t>(*magnitude);
}

std::optional<std::uint32_t> parseColour(std::string_view text)
{
    // One leading '#' is optional; the rest must be 6 or 8 characters of hexadecimal.
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    const std::size_t length = utf16Length(text);
    if (length != 6 && length != 8)
        return std::nullopt;
    const std::optional<std::uint32_t> value = parseHex(text);
    if (!value)
        return std::nullopt;
    // Only the low 24 bits are kept, so '#80ff0000' gives 0xFF0000 and the first pair of an
    // 8-digit colour is dropped.
    return *value & 0xFFFFFFu;
}

std::size_t utf16Length(std::string_view text)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();)
        units += nextCodePoint(text, i) >= 0x10000 ? 2 : 1;
    return units;
}

std::string leftUtf16(std::string_view text, std::size_t units)
{
    std::string out;
    std::size_t used = 0;
    for (std::size_t i = 0; i < text.size() && used < units;) {
        const char32_t cp = nextCodePoint(text, i);
        const std::size_t size = cp >= 0x10000 ? 2 : 1;
        // A character needing two units when only one is left becomes '?' and ends the text, e.g.
        // a limit of 1 on U+1F600 gives '?'.
        if (used + size > units) {
            // Half a surrogate pair has no UTF-8 form.
            out += '?';
            break;
        }
        appendUtf8(out, cp);
        used += size;
    }
    return out;
}

bool utf16Less(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const std::uint32_t x = utf16Rank(nextCodePoint(a, i));
        const std::uint32_t y = utf16Rank(nextCodePoint(b, j));
        if (x != y)
            return x < y;
    }
    // When a string runs out, a is less only if a ended and b did not, so a proper prefix sorts
    // first and equal strings are not less.
    return i == a.size() && j < b.size();
}

std::string cleanPath(std::string_view path)
{
    if (path.empty())
        return {};
    const bool absolute = path.front() == '/';
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Using <= lets a trailing slash yield one last empty part, which is skipped like doubled
    // slashes.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        // '..' removes the previous name but is kept when nothing or only '..' precedes it, so
        // 'a/../../b' gives '../b'.
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += '/';
        out += parts[i];
    }
    // A path that cleans to nothing, such as 'a/..', becomes '.'.
    if (out.empty())
        out = ".";
    return out;
}

std::string resolveAgainst(std::string_view file, std::string_view relative)
{
    if (relative.empty() || relative.front() == '/' || file.empty())
        return cleanPath(relative);
    const std::size_t slash = file.rfind('/');
    // The file's directory keeps its trailing slash; a file name without a slash resolves against
    // '.', e.g. 'map.tmx' with 'img/t.png' joins to './img/t.png' and cleans to 'img/t.png'.
    std::string joined = slash == std::string_view::npos ? std::string(".") : std::string(file.substr(0, slash + 1));
    if (joined.back() != '/')
        joined += '/';
    joined += relative;
    return cleanPath(joined);
}

std::string numberText(double value)
{
    constexpr double TwoTo63 = 9223372036854775808.0;
    if (!std::isfinite(value))
        return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    // Whole numbers inside the long long range print without a fraction, e.g. 3.0 gives '3'.
    if (value == std::trunc(value) && value >= -TwoTo63 && value < TwoTo63)
        return std::to_string(static_cast<long long>(value));
    // The shortest digits that read back as the same number, and where the
    // decimal point goes among them.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view written(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = written.find('e');
    std::string_view mantissa = written.substr(0, e);
    const bool negative = !mantissa.empty() && mantissa.front() == '-';
    if (negative)
        mantissa.remove_prefix(1);
    std::string digits;
    for (const char c : mantissa) {
        if (c != '.')
            digits += c;
    }
    int exponent = 0;
    std::from_chars(written.data() + e + 1 + (written[e + 1] == '+' ? 1 : 0), written.data() + written.size(),
                    exponent);
    // point counts the digits before the decimal point: 0.00125 is written 1.25e-03, giving digits
    // '125', exponent -3 and point -2, and so plain '0.00125' and scientific '1.25e-03'.
    const int point = exponent + 1;
    const int count = static_cast<int>(digits.size());

    std::string plain;
    if (point <= 0) {
        plain = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (point < count) {
        plain
            = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
    } else {
        plain = digits + std::string(static_cast<std::size_t>(point - count), '0');
    }
    std::string scientific = digits.substr(0, 1);
    if (count > 1)
        scientific += "." + digits.substr(1);
    scientific += exponent < 0 ? "e-" : "e+";
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10)
        scientific += '0';
    scientific += std::to_string(magnitude);
    // The shorter form wins, plain on a tie; e.g. 1.5e-07 gives plain '0.00000015' (10 characters)
    // against '1.5e-07' (7), so scientific.
    const std::string &chosen = plain.size() <= scientific.size() ? plain : scientific;
    return negative ? "-" + chosen : chosen;
}

std::string latin1ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        appendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

std::string utf8ToLatin1(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = nextCodePoint(text, i);
        // Code points below U+0100 map to one byte; others become '?', two for a character beyond
        // U+FFFF so the result keeps the UTF-16 length.
        if (cp < 0x100)
            out += static_cast<char>(cp);
        else
            out.append(cp >= 0x10000 ? 2 : 1, '?');
    }
    return out;
}

} // namespace tiled::text
