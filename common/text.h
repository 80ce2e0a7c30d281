#pragma once
#include <charconv>
#include <concepts>
#include <string>
#include <string_view>

namespace mason {

namespace detail {
inline void appendPart(std::string &out, std::string_view text)
{
    out += text;
}
inline void appendPart(std::string &out, char c)
{
    out += c;
}
template <std::integral Number>
requires(!std::same_as<Number, char> && !std::same_as<Number, bool>) void appendPart(std::string &out, Number value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}
} // namespace detail

/// Text made of pieces: strings, characters and integers (in decimal), as
/// messages are written ("cell (" x ", " y ") holds tile " n).
template <class... Parts> std::string concat(const Parts &...parts)
{
    std::string out;
    (detail::appendPart(out, parts), ...);
    return out;
}

} // namespace mason
