// Feeds arbitrary bytes to the map file reader and, when they parse, fills a
// grid from them for a tile bitmap whose width the last byte chooses.
#include "map_editor/core/mapfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<tilemason::MapFileData> parsed = tilemason::parseMapFile(bytes, &error);
    if (!parsed)
        return 0;
    const int sheetWidth = size > 0 ? data[size - 1] : 0;
    const std::optional<tilemason::MapGrid> grid = tilemason::buildGrid(*parsed, sheetWidth, &error);
    if (grid && (grid->columns() != parsed->maxX + 1 || grid->rows() != parsed->maxY + 1))
        std::abort();
    return 0;
}
