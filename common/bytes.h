#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace mason {

/// Binary data: the contents of a file read or to be written, a console
/// array, a compressed stream.
using Bytes = std::vector<std::uint8_t>;

/// A read-only view of bytes.
using ByteView = std::span<const std::uint8_t>;

/// The bytes of a text, for the functions that take binary data.
inline ByteView asBytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

/// Bytes appended to a binary buffer.
inline void append(Bytes &out, ByteView bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

} // namespace mason
