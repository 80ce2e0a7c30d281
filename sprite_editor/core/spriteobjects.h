#pragma once

#include "sprite_editor/core/spriteproject.h"

#include "common/error.h"
#include "gba/sprites.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace spritemason {

// A project as the console's objects: what mason gba-obj writes for it.
struct ProjectObjects {
    // The defined sprites' tiles laid out in the mapping, and their
    // attributes (four halfwords a sprite, in entry order).
    gba::ObjSet set;
    // The working palette, all 256 entries.
    std::vector<std::uint16_t> palette;
    int sprites = 0;    // sprites defined
    int colours256 = 0; // of them in 256 colours
};

// The project's defined sprites in entry order, as the console describes
// them. Fails with a message naming the project as `name` for an entry
// without one of the console's sizes ("NAME: sprite N has no size of the
// console").
std::optional<std::vector<gba::ObjSprite>> projectSprites(const SpriteProject &project, const std::string &name,
                                                          mason::Error *error);

// The project's sprites laid out in the mapping with its palette. Fails
// with a message naming the project as `name` when it defines no sprites
// ("NAME defines no sprites") or a sprite does not fit the console's memory
// ("NAME: sprite N: ...").
std::optional<ProjectObjects> projectObjects(const SpriteProject &project, gba::ObjMapping mapping,
                                             const std::string &name, mason::Error *error);

} // namespace spritemason
