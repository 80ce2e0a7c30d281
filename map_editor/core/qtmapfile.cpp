/*
 * Moves maps between the plain-text MapDocument and the editor's Qt state. loadMapFile gives
 * loadMapDocument a reader that loads the tile sheet as a QImage and reports the sheet's width,
 * then returns the document and the picture together. applyLoadedMap copies both into MapDefines,
 * and mapDocument builds a document back from that state for saving.
 */
#include "map_editor/core/qtmapfile.h"

#include "map_editor/core/tilesheet.h"

namespace tilemason {

std::optional<LoadedMap> loadMapFile(const QString &path, mason::Error *error)
{
    // The sheet read for the map's grid is the one the editor keeps.
    QImage sheet;
    const TileSheetReader readSheet
        = [&sheet](const std::string &sheetPath, mason::Error *reason) -> std::optional<int> {
        std::optional<QImage> image = loadTileSheet(QString::fromStdString(sheetPath), reason);
        if (!image)
            return std::nullopt;
        sheet = std::move(*image);
        return sheet.width();
    };
    std::optional<MapDocument> document = loadMapDocument(path.toStdString(), readSheet, error);
    if (!document)
        return std::nullopt;
    return LoadedMap{std::move(*document), std::move(sheet)};
}

void applyLoadedMap(MapDefines &state, const LoadedMap &map)
{
    state.TileFile = QString::fromStdString(map.document.tileSheetPath);
    state.grid = map.document.grid;
    state.MapName = QString::fromStdString(map.document.name);
    state.tileSheet = map.tileSheet;
    // The sheet size comes from the loaded picture itself, not from the document.
    state.SheetWidth = static_cast<Integer>(map.tileSheet.width());
    state.SheetHeight = static_cast<Integer>(map.tileSheet.height());
}

MapDocument mapDocument(const MapDefines &state)
{
    MapDocument document;
    document.name = state.MapName.toStdString();
    document.tileSheetPath = state.TileFile.toStdString();
    document.grid = state.grid;
    return document;
}

} // namespace tilemason
