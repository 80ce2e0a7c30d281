#pragma once

#include "map_editor/core/mapdefines.h"

#include <QImage>
#include <QString>

#include <optional>

namespace tilemason {

// The largest tile bitmap accepted: each side must fit the editor's 16-bit
// integers, and the pixel count is capped so a hostile header cannot make
// the editor allocate gigabytes.
constexpr int MaxSheetSide = 32767;
constexpr qint64 MaxSheetPixels = 64LL * 1024 * 1024;

// Reads any picture Qt can decode as an RGB32 tile bitmap. Returns nothing
// (and the reason in *error) when the file is missing, undecodable or too big.
std::optional<QImage> loadTileBitmap(const QString &path, QString *error = nullptr);

// Loads the tile bitmap at path into the state: tileBitmap, SheetWidth and
// SheetHeight. On failure nothing changes and false is returned. TileFile is
// left to the caller, which sets it once its command has succeeded.
bool loadTileBitmap(MapDefines &state, const QString &path, QString *error = nullptr);

} // namespace tilemason
