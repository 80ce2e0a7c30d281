// mason's commands in one list: what mason --help shows and runs, what each
// command's --help gives as its summary, and (through mason --help) what the
// man pages and the shell completion are made from.
#include "cli/commands.h"

namespace mason {

const std::vector<CommandEntry> &commandList()
{
    static const std::vector<CommandEntry> commands = {
        {"map-to-c", "Writes a tilemason map as a C array of tile numbers.", runMapToC},
        {"sprite-new", "Writes the sprite project spritemason starts with.", runSpriteNew},
        {"sprite-to-c", "Exports a sprite project as a C header and source file.", runSpriteToC},
        {"sprite-info", "Lists the sprites a sprite project defines.", runSpriteInfo},
        {"sprite-import", "Imports a picture into a rectangle of sprite blocks.", runSpriteImport},
        {"gba-bg", "Converts pictures and maps into Game Boy Advance background data.", runGbaBg},
        {"gba-obj", "Converts a sprite project or a picture of frames into Game Boy Advance sprites.", runGbaObj},
        {"map-to-tmx", "Writes a tilemason map as a Tiled map.", runMapToTmx},
        {"tmx-to-map", "Writes a layer of a Tiled map as a tilemason map.", runTmxToMap},
    };
    return commands;
}

const CommandEntry *findCommand(std::string_view name)
{
    for (const CommandEntry &entry : commandList()) {
        if (name == entry.name)
            return &entry;
    }
    return nullptr;
}

} // namespace mason
