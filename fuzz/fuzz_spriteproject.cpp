// Feeds arbitrary bytes to the sprite project loader. The whole input is
// decoded as a project file; in addition its first 3072 bytes replace the
// palette and sprite table of a start-up image, so that the record checks
// and the model operations on loaded entries get dense coverage. Every
// accepted image is loaded, drawn, painted, exported and saved again.
#include "sprite_editor/core/spritecexport.h"
#include "sprite_editor/core/spriteproject.h"
#include "sprite_editor/core/spriteprojectfile.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace spritemason;

static void exercise(const QByteArray &bytes)
{
    const auto image = decodeProject(bytes);
    if (!image)
        return;
    SpriteProject project;
    project.replaceContents(image->tiles, image->palette, image->table);
    // Saving again gives the same bytes, apart from the four fixed bytes after
    // the header line (never compared on loading) and the palette's unused
    // bit 15 (cleared on loading).
    QByteArray again = encodeProject(project);
    again.replace(22, 4, bytes.mid(22, 4));
    for (qsizetype i = ProjectPaletteOffset + 1; i < ProjectTableOffset; i += 2)
        again[i] = static_cast<char>(again[i] | (bytes[i] & 0x80));
    if (again != bytes)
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
    if (exportSourceText(project, true).isEmpty())
        std::abort();
    project.SelectSprite(project.selectedSprite());
    while (project.selectedSprite() >= 0)
        project.DeleteSprite();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    exercise(bytes);

    static const QByteArray startUp = encodeProject(SpriteProject());
    QByteArray spliced = startUp;
    const qsizetype tail = ProjectFileSize - ProjectPaletteOffset;
    spliced.replace(ProjectPaletteOffset, std::min<qsizetype>(bytes.size(), tail), bytes.left(tail));
    exercise(spliced);
    return 0;
}
