// Feeds arbitrary bytes to the sprite project loader. The whole input is
// decoded as a project file; in addition its first 3072 bytes replace the
// palette and sprite table of a start-up image, so that the record checks
// and the model operations on loaded entries get dense coverage. Every
// accepted image is loaded, drawn pixel by pixel, painted, exported as C and
// as the console's objects, and saved again.
#include "sprite_editor/core/spritecexport.h"
#include "sprite_editor/core/spriteobjects.h"
#include "sprite_editor/core/spriteproject.h"
#include "sprite_editor/core/spriteprojectfile.h"

#include "common/bytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace spritemason;

static void exercise(mason::ByteView bytes)
{
    const auto image = decodeProject(bytes);
    if (!image)
        return;
    SpriteProject project;
    project.replaceContents(image->tiles, image->palette, image->table);
    // Saving again gives the same bytes, apart from the four fixed bytes after
    // the header line (never compared on loading) and the palette's unused
    // bit 15 (cleared on loading).
    mason::Bytes again = encodeProject(project);
    std::copy_n(bytes.begin() + 22, 4, again.begin() + 22);
    for (std::size_t i = ProjectPaletteOffset + 1; i < ProjectTableOffset; i += 2)
        again[i] = static_cast<std::uint8_t>(again[i] | (bytes[i] & 0x80));
    if (!std::equal(again.begin(), again.end(), bytes.begin(), bytes.end()))
        std::abort();
    for (int sprite = 0; sprite < SpriteCount; ++sprite) {
        const SpriteInfo info = project.GetSpriteInfo(sprite);
        if (!info.valid)
            continue;
        for (int y = -1; y <= info.height; ++y)
            for (int x = -1; x <= info.width; ++x) {
                const int colour = project.GetSpritePixel(sprite, x, y);
                const bool inside = x >= 0 && y >= 0 && x < info.width && y < info.height;
                if (inside ? colour < 0 || colour > 0x7FFF : colour != -1)
                    std::abort();
            }
        project.SelectSprite(sprite);
        project.paintSpritePixel(sprite, info.width - 1, info.height - 1, sprite % 3);
    }
    for (int block = 0; block < BlockCount; ++block) {
        const int owner = project.ownerOfBlock(block);
        if (owner >= 0 && !project.GetSpriteInfo(owner).valid)
            std::abort();
    }
    if (exportSourceText(project, true).empty())
        std::abort();
    // Every accepted entry has a size of the console and lies inside the
    // grid, so the two-dimensional layout never refuses a loaded project
    // that defines a sprite.
    const bool anySprite = std::any_of(project.spriteTable().begin(), project.spriteTable().end(),
                                       [](const SpriteEntry &entry) { return entry.defined(); });
    if (projectObjects(project, gba::ObjMapping::TwoD, "fuzz", nullptr).has_value() != anySprite)
        std::abort();
    projectObjects(project, gba::ObjMapping::OneD, "fuzz", nullptr);
    project.SelectSprite(project.selectedSprite());
    while (project.selectedSprite() >= 0)
        project.DeleteSprite();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const mason::ByteView bytes(data, size);
    exercise(bytes);

    static const mason::Bytes startUp = encodeProject(SpriteProject());
    mason::Bytes spliced = startUp;
    const std::size_t tail = ProjectFileSize - ProjectPaletteOffset;
    std::copy_n(bytes.begin(), std::min(size, tail),
                spliced.begin() + static_cast<std::ptrdiff_t>(ProjectPaletteOffset));
    exercise(spliced);
    return 0;
}
