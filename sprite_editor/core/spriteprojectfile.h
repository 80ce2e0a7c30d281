#pragma once

#include "sprite_editor/core/spriteproject.h"

#include "common/bytes.h"
#include "common/error.h"

#include <cstddef>
#include <optional>
#include <string>

namespace spritemason {

// The project file: a 22-byte header line, 4 fixed bytes, the pixel memory,
// the palette and the sprite table; every integer little-endian.
constexpr std::size_t ProjectFileSize = 35866;
constexpr std::size_t ProjectTilesOffset = 26;
constexpr std::size_t ProjectPaletteOffset = ProjectTilesOffset + TileStoreBytes;
constexpr std::size_t ProjectTableOffset = ProjectPaletteOffset + PaletteSize * 2;
constexpr std::size_t ProjectRecordBytes = 20;

struct ProjectImage {
    SpriteProject::TileStore tiles{};
    SpriteProject::Palette palette{};
    SpriteProject::SpriteTable table{};
};

// The file image of the project's pixels, palette and sprite table.
mason::Bytes encodeProject(const SpriteProject &project);
// Checks and decodes a file image. Refuses (with a reason in *error) anything
// that is not exactly ProjectFileSize bytes, does not start with the header
// line, or holds an entry outside the model's limits.
std::optional<ProjectImage> decodeProject(mason::ByteView bytes, mason::Error *error = nullptr);

// Writes the project through a temporary file that replaces `path` only when
// complete. Returns false with the file layer's reason in *error.
bool saveProjectFile(const SpriteProject &project, const std::string &path, mason::Error *error = nullptr);
// Reads and checks the file, then replaces the project's pixels, palette and
// table and rebuilds the block map (which selects the lowest sprite). A
// refused file leaves the project unchanged.
bool loadProjectFile(SpriteProject &project, const std::string &path, mason::Error *error = nullptr);

} // namespace spritemason
