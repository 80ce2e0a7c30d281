/*
 * Converts a sprite project to and from its fixed-size file image and moves that image through the
 * file layer. encodeProject appends the header, the fixed bytes, pixel memory, palette and table
 * in the order whose offsets decodeProject reads back. decodeProject checks the length, the header
 * and every entry before it returns anything. loadProjectFile decodes into a separate ProjectImage
 * first and only then hands it to replaceContents, so a refused file leaves the project as it was.
 */
#include "sprite_editor/core/spriteprojectfile.h"

#include "common/filebytes.h"
#include "common/savefile.h"
#include "common/text.h"

#include <cstring>

namespace spritemason {

namespace {

// "VELK Sprite Project\r\n" and its terminating zero byte.
constexpr char kHeader[] = "VELK Sprite Project\r\n";
// sizeof counts the terminating zero, so the 4 fixed bytes follow at offset 22 and the pixel
// memory starts at 26, which is ProjectTilesOffset.
constexpr std::size_t kHeaderBytes = sizeof(kHeader); // 22, with the zero
constexpr std::uint8_t kFixedBytes[4] = {0x1A, 0x00, 0x01, 0x01};

void putLittle16(mason::Bytes &out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putLittle32(mason::Bytes &out, std::int32_t value)
{
    // The cast to unsigned makes the shifts well defined for negative fields, so a shape of -1 is
    // written as the bytes FF FF FF FF.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>((bits >> shift) & 0xFF));
}

// Low byte first: the bytes 34 12 read as 0x1234.
std::uint16_t little16(const std::uint8_t *at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::int32_t little32(const std::uint8_t *at)
{
    const std::uint32_t bits = static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8)
        | (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
    return static_cast<std::int32_t>(bits);
}

// Why a stored entry cannot be used, or an empty string. Unused entries
// keep whatever their fields last held and are accepted as they are.
std::string entryProblem(const SpriteEntry &entry)
{
    using mason::concat;
    // Shape is tested before the defined check, so every entry, used or not, must hold -1 to 2;
    // the other fields are tested only for defined entries.
    if (entry.shape < -1 || entry.shape > 2)
        return concat("shape ", entry.shape, " is not -1, 0, 1 or 2");
    if (!entry.defined())
        return {};
    if (entry.size < 0 || entry.size > 3)
        return concat("size ", entry.size, " is not 0 to 3");
    if (entry.tileBase < 0 || entry.tileBase >= BlockCount)
        return concat("tile base ", entry.tileBase, " is not 0 to 1023");
    if (entry.is256 != 0 && entry.is256 != 1)
        return concat("colour depth flag ", entry.is256, " is not 0 or 1");
    if (entry.paletteBank < 0 || entry.paletteBank > 15)
        return concat("palette bank ", entry.paletteBank, " is not 0 to 15");
    // An absent footprint and a rectangle that leaves the block grid are refused alike.
    const auto footprint = entryFootprint(entry);
    if (!footprint || !footprintInGrid(*footprint))
        return "its blocks reach past row 31 or column 31";
    return {};
}

} // namespace

mason::Bytes encodeProject(const SpriteProject &project)
{
    mason::Bytes out;
    // With the exact file size reserved, the appends below never reallocate.
    out.reserve(ProjectFileSize);
    mason::append(out, mason::asBytes({kHeader, kHeaderBytes}));
    mason::append(out, kFixedBytes);
    mason::append(out, project.tileStore());
    for (std::uint16_t colour : project.palette())
        putLittle16(out, colour);
    // Each entry takes five 32-bit fields, 20 bytes, in the order that decodeProject reads at
    // record offsets 0, 4, 8, 12 and 16.
    for (const SpriteEntry &entry : project.spriteTable()) {
        putLittle32(out, entry.size);
        putLittle32(out, entry.shape);
        putLittle32(out, entry.tileBase);
        putLittle32(out, entry.is256);
        putLittle32(out, entry.paletteBank);
    }
    return out;
}

std::optional<ProjectImage> decodeProject(mason::ByteView bytes, mason::Error *error)
{
    // The length is tested first because every later read uses fixed offsets, which are in bounds
    // only for a file of exactly this size.
    if (bytes.size() != ProjectFileSize) {
        mason::fail(error,
                    mason::concat("the file is ", bytes.size(), " bytes long; a sprite project is ", ProjectFileSize,
                                  " bytes"));
        return std::nullopt;
    }
    const std::uint8_t *data = bytes.data();
    // The comparison includes the terminating zero, so header text followed by any other byte is
    // refused.
    if (std::memcmp(data, kHeader, kHeaderBytes) != 0) {
        mason::fail(error, "the file does not start with the sprite project header");
        return std::nullopt;
    }
    ProjectImage image;
    std::memcpy(image.tiles.data(), data + ProjectTilesOffset, TileStoreBytes);
    for (std::size_t i = 0; i < PaletteSize; ++i)
        image.palette[i] = little16(data + ProjectPaletteOffset + 2 * i);
    for (int i = 0; i < SpriteCount; ++i) {
        // For example, sprite 3's record starts 60 bytes past ProjectTableOffset.
        const std::uint8_t *record = data + ProjectTableOffset + ProjectRecordBytes * static_cast<std::size_t>(i);
        SpriteEntry &entry = image.table[static_cast<std::size_t>(i)];
        entry.size = little32(record);
        entry.shape = little32(record + 4);
        entry.tileBase = little32(record + 8);
        entry.is256 = little32(record + 12);
        entry.paletteBank = little32(record + 16);
        const std::string problem = entryProblem(entry);
        // The first bad entry ends decoding, and the reason names its index, for example "sprite
        // 5: size 7 is not 0 to 3".
        if (!problem.empty()) {
            mason::fail(error, mason::concat("sprite ", i, ": ", problem));
            return std::nullopt;
        }
    }
    return image;
}

bool saveProjectFile(const SpriteProject &project, const std::string &path, mason::Error *error)
{
    return mason::saveBytes(path, mason::ByteView(encodeProject(project)), error);
}

bool loadProjectFile(SpriteProject &project, const std::string &path, mason::Error *error)
{
    // Capped at the project's size, the reader stops one byte past it, so a
    // longer file is told apart without reading (or allocating for) all of
    // it. Its refusal of such a file is worded for any file; a project file
    // says what the size should be.
    mason::Error reason;
    const std::optional<mason::Bytes> bytes = mason::loadFileBytes(path, ProjectFileSize, &reason);
    if (!bytes) {
        // The reader's refusal of an over-long file is recognised by its exact wording; any other
        // reason, such as a missing file, is passed on unchanged.
        const bool tooLong = reason == mason::concat("the file is larger than ", ProjectFileSize, " bytes");
        return mason::fail(
            error,
            tooLong ? mason::concat("the file is longer than ", ProjectFileSize, " bytes, the size of a sprite project")
                    : reason);
    }
    // Load, then apply: the project changes only once the whole file passed.
    const auto image = decodeProject(*bytes, error);
    if (!image)
        return false;
    project.replaceContents(image->tiles, image->palette, image->table);
    return true;
}

} // namespace spritemason
