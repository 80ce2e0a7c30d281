/*
 * Converts a SpriteProject into the console's object data. projectSprites walks the sprite table
 * in entry order, skipping undefined entries and converting each one with objSpriteOf; the first
 * entry that cannot be converted stops the walk. projectObjects lays the sprites out with
 * gba::layoutSprites over the project's tile store, then copies the whole palette and counts the
 * sprites. Every failure reports through mason::fail and returns nullopt.
 */
#include "sprite_editor/core/spriteobjects.h"

#include "common/text.h"

namespace spritemason {

std::optional<std::vector<gba::ObjSprite>> projectSprites(const SpriteProject &project, const std::string &name,
                                                          mason::Error *error)
{
    std::vector<gba::ObjSprite> sprites;
    for (int i = 0; i < SpriteCount; ++i) {
        const SpriteEntry &entry = project.entry(i);
        if (!entry.defined())
            continue;
        const std::optional<gba::ObjSprite> sprite = objSpriteOf(entry, i);
        if (!sprite) {
            mason::fail(error, mason::concat(name, ": sprite ", i, " has no size of the console"));
            return std::nullopt;
        }
        sprites.push_back(*sprite);
    }
    return sprites;
}

std::optional<ProjectObjects> projectObjects(const SpriteProject &project, gba::ObjMapping mapping,
                                             const std::string &name, mason::Error *error)
{
    const std::optional<std::vector<gba::ObjSprite>> sprites = projectSprites(project, name, error);
    if (!sprites)
        return std::nullopt;
    if (sprites->empty()) {
        mason::fail(error, name + " defines no sprites");
        return std::nullopt;
    }
    // why receives layoutSprites' reason, which is then prefixed with the project name.
    std::string why;
    std::optional<gba::ObjSet> set = gba::layoutSprites(project.tileStore(), *sprites, mapping, &why);
    if (!set) {
        mason::fail(error, name + ": " + why);
        return std::nullopt;
    }
    ProjectObjects objects;
    objects.set = std::move(*set);
    objects.palette.assign(project.palette().begin(), project.palette().end());
    objects.sprites = static_cast<int>(sprites->size());
    // Counts only the sprites converted as 256-colour.
    for (const gba::ObjSprite &sprite : *sprites)
        objects.colours256 += sprite.colours256 ? 1 : 0;
    return objects;
}

} // namespace spritemason
