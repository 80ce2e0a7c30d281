#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tiled {

// How a layer's cells are written in the file.
enum class DataEncoding { Csv, Base64 };
enum class DataCompression { None, Zlib, Gzip, Zstd };

// The compression named in a file ("", "zlib", "gzip", "zstd"), or nothing.
std::optional<DataCompression> parseCompression(const QString &text);

// Exactly `cells` GIDs from a layer's data: CSV text, or base64 of 32-bit
// little-endian GIDs, compressed or not. The decompressed size is bounded by
// what the layer needs, so a stream that would grow past it is stopped, not
// followed. Data that holds fewer or more cells, a base64 that does not
// decode and a stream cut short or corrupt are errors, each one line.
std::optional<std::vector<std::uint32_t>> decodeLayerData(const QByteArray &text, DataEncoding encoding,
                                                          DataCompression compression, qint64 cells, QString *error);

// The same for the raw bytes once base64 is undone.
std::optional<std::vector<std::uint32_t>> decodeLayerBytes(const QByteArray &bytes, DataCompression compression,
                                                           qint64 cells, QString *error);

} // namespace tiled
