#pragma once

#include "common/bytes.h"
#include "common/error.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tiled {

// How a layer's cells are written in the file.
enum class DataEncoding { Csv, Base64 };
enum class DataCompression { None, Zlib, Gzip, Zstd };

// The compression named in a file ("", "zlib", "gzip", "zstd"), or nothing.
std::optional<DataCompression> parseCompression(std::string_view text);

// Exactly `cells` GIDs from a layer's data: CSV text, or base64 of 32-bit
// little-endian GIDs, compressed or not. The decompressed size is bounded by
// what the layer needs, so a stream that would grow past it is stopped, not
// followed. Data that holds fewer or more cells, a base64 that does not
// decode and a stream cut short or corrupt are errors, each one line.
std::optional<std::vector<std::uint32_t>> decodeLayerData(std::string_view text, DataEncoding encoding,
                                                          DataCompression compression, std::int64_t cells,
                                                          mason::Error *error);

// The same for the raw bytes once base64 is undone.
std::optional<std::vector<std::uint32_t>> decodeLayerBytes(mason::ByteView bytes, DataCompression compression,
                                                           std::int64_t cells, mason::Error *error);

// Base64 as Tiled writes it, without blanks: the padding, when there is any,
// completes the last group of four; a last lone character is dropped. Any
// other character, or padding anywhere else, is no base64.
std::optional<mason::Bytes> decodeBase64(std::string_view text);

} // namespace tiled
