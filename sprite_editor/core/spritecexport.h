#pragma once

#include "sprite_editor/core/spriteproject.h"

#include "common/error.h"

#include <string>
#include <vector>

namespace spritemason {

// The web address named in the tool line of exported files and in the about
// box; set at build time (CMake cache variable SPRITEMASON_WEB_ADDRESS).
std::string makerWebAddress();

// What the export dialog asks for; every export starts with these defaults.
struct ExportSettings {
    std::string name = "gba-sprites";
    std::string folder; // empty: the dialog fills in its starting folder
    bool comments = true;
};

// The export name with every space, + - ( ) ? and ! replaced by '_'.
std::string exportBaseName(const std::string &exportName);

struct ExportPaths {
    std::string source; // folder/NAME.c
    std::string header; // folder/NAME.h
};
// The separator is always added, also after a folder that ends with one.
ExportPaths exportPathsFor(const std::string &folder, const std::string &baseName);

// The two files, every line ended by CR LF.
std::string exportHeaderText(const std::string &baseName);
std::string exportSourceText(const SpriteProject &project, bool comments);

// Writes NAME.h and NAME.c into the folder. Each file appears under its final
// name only when complete; on failure *error holds the file layer's reason and
// neither final name has been touched unless the header was already
// committed. Neither file may be one of `inputs` (the project file read):
// such an export is refused before anything is written.
bool saveExport(const SpriteProject &project, const ExportSettings &settings, ExportPaths *paths = nullptr,
                mason::Error *error = nullptr, const std::vector<std::string> &inputs = {});

} // namespace spritemason
