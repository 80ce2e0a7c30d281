// Feeds arbitrary bytes to the map file reader and, when they parse, fills a
// grid from them for a tile sheet whose width the last byte chooses. A grid
// that was built is written back and read again: the writer must give the
// reader the same size and the same tiles.
#include "map_editor/core/mapfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool sameTiles(const tilemason::MapGrid &a, const tilemason::MapGrid &b)
{
    if (a.columns() != b.columns() || a.rows() != b.rows())
        return false;
    for (int x = 0; x < a.columns(); ++x) {
        for (int y = 0; y < a.rows(); ++y) {
            if (a(x, y).Tile != b(x, y).Tile || a(x, y).SrcX != b(x, y).SrcX || a(x, y).SrcY != b(x, y).SrcY)
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    mason::Error error;
    const std::optional<tilemason::MapFileData> parsed = tilemason::parseMapFile(mason::ByteView(data, size), &error);
    if (!parsed)
        return 0;
    const int sheetWidth = size > 0 ? data[size - 1] : 0;
    const std::optional<tilemason::MapGrid> grid = tilemason::buildGrid(*parsed, sheetWidth, &error);
    if (!grid)
        return 0;
    if (grid->columns() != parsed->maxX + 1 || grid->rows() != parsed->maxY + 1)
        std::abort();

    tilemason::MapDocument document;
    document.tileSheetPath = parsed->tileSheetPath;
    document.name = parsed->name.value_or("");
    document.grid = *grid;
    const std::string text = tilemason::formatMapFile(document);
    const std::optional<tilemason::MapFileData> again = tilemason::parseMapFile(mason::asBytes(text), &error);
    if (!again || again->maxX != parsed->maxX || again->maxY != parsed->maxY)
        std::abort();
    const std::optional<tilemason::MapGrid> regrown = tilemason::buildGrid(*again, sheetWidth, &error);
    if (!regrown || !sameTiles(*grid, *regrown))
        std::abort();
    return 0;
}
