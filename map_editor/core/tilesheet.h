#pragma once

#include "common/error.h"
#include "map_editor/core/mapdefines.h"
#include "map_editor/core/mapfile.h"

#include <QImage>
#include <QString>

#include <optional>

namespace tilemason {

// Reads any picture Qt can decode as an RGB32 tile sheet, of at most
// MaxSheetSide pixels a side and MaxSheetPixels in all. Returns nothing (and
// the reason in *error) when the file is missing, undecodable or too big.
std::optional<QImage> loadTileSheet(const QString &path, mason::Error *error = nullptr);

// Loads the tile sheet at path into the state: tileSheet, SheetWidth and
// SheetHeight. On failure nothing changes and false is returned. TileFile is
// left to the caller, which sets it once its command has succeeded.
bool loadTileSheet(MapDefines &state, const QString &path, mason::Error *error = nullptr);

} // namespace tilemason
