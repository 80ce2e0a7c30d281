#include "sprite_editor/core/spritehardware.h"

namespace spritemason {

namespace {

struct Dimensions {
    int width;
    int height;
};

// [shape][size]: square, tall, wide.
constexpr Dimensions kDimensions[3][4] = {
    {{8, 8}, {16, 16}, {32, 32}, {64, 64}},
    {{8, 16}, {8, 32}, {16, 32}, {32, 64}},
    {{16, 8}, {32, 8}, {32, 16}, {64, 32}},
};

struct FootprintRow {
    int difference16;
    int difference256;
    ShapeSize shapeSize;
};

constexpr FootprintRow kFootprints[] = {
    {0, 1, {0, 0}},   {1, 3, {2, 0}},   {3, 7, {2, 1}},    {32, 33, {1, 0}},   {33, 35, {0, 1}},   {35, 39, {2, 2}},
    {96, 97, {1, 1}}, {97, 99, {1, 2}}, {99, 103, {0, 2}}, {103, 111, {2, 3}}, {227, 231, {1, 3}}, {231, 239, {0, 3}},
};

} // namespace

std::optional<std::pair<int, int>> spriteDimensions(int shape, int size)
{
    if (shape < 0 || shape > 2 || size < 0 || size > 3)
        return std::nullopt;
    const Dimensions d = kDimensions[shape][size];
    return std::make_pair(d.width, d.height);
}

QString sizeName(int shape, int size)
{
    const auto dimensions = spriteDimensions(shape, size);
    if (!dimensions)
        return {};
    return QStringLiteral("%1x%2").arg(dimensions->first).arg(dimensions->second);
}

std::optional<ShapeSize> FootprintToShape(int difference, bool depth256)
{
    for (const FootprintRow &row : kFootprints) {
        if (difference == (depth256 ? row.difference256 : row.difference16))
            return row.shapeSize;
    }
    return std::nullopt;
}

QString footprintName(int first, int last, bool depth256)
{
    if (first < 0)
        return QStringLiteral("No selection");
    const auto shapeSize = FootprintToShape(last - first, depth256);
    if (!shapeSize)
        return {};
    return sizeName(shapeSize->shape, shapeSize->size)
        + (depth256 ? QStringLiteral(" 256 colour") : QStringLiteral(" 16 colour"));
}

SpriteInfo entryInfo(const SpriteEntry &entry)
{
    SpriteInfo info;
    const auto dimensions = spriteDimensions(entry.shape, entry.size);
    if (!dimensions)
        return info;
    info.valid = true;
    info.tileBase = entry.tileBase;
    info.width = dimensions->first;
    info.height = dimensions->second;
    info.is256 = entry.is256 != 0;
    info.paletteBank = entry.paletteBank;
    return info;
}

std::optional<Footprint> entryFootprint(const SpriteEntry &entry)
{
    const SpriteInfo info = entryInfo(entry);
    if (!info.valid || info.tileBase < 0 || info.tileBase >= BlockCount)
        return std::nullopt;
    Footprint footprint;
    footprint.row = info.tileBase / GridSide;
    footprint.column = info.tileBase % GridSide;
    footprint.rows = info.height / 8;
    footprint.columns = info.is256 ? info.width / 4 : info.width / 8;
    return footprint;
}

bool footprintInGrid(const Footprint &footprint)
{
    return footprint.row >= 0 && footprint.column >= 0 && footprint.lastRow() < GridSide
        && footprint.lastColumn() < GridSide;
}

int BlocksUsed(const SpriteEntry &entry)
{
    const SpriteInfo info = entryInfo(entry);
    if (!info.valid)
        return 0;
    return info.width * info.height / 64 * (info.is256 ? 2 : 1);
}

std::array<std::uint16_t, 4> OamAttributes(const SpriteEntry &entry)
{
    if (!entry.defined())
        return {0, 0, 0, 0};
    // The stored codes 1 (tall) and 2 (wide) are the reverse of the console's.
    static constexpr std::uint16_t kConsoleShape[3] = {0, 2, 1};
    const auto attribute0
        = static_cast<std::uint16_t>(0xA0 | ((entry.is256 ? 1 : 0) << 13) | (kConsoleShape[entry.shape] << 14));
    const auto attribute1 = static_cast<std::uint16_t>(0xF0 | ((entry.size & 3) << 14));
    const auto attribute2 = static_cast<std::uint16_t>((entry.tileBase & 0x3FF) | ((entry.paletteBank & 15) << 12));
    return {attribute0, attribute1, attribute2, 0};
}

std::array<std::uint16_t, PaletteSize> startupColours()
{
    std::array<std::uint16_t, PaletteSize> colours{};
    for (int i = 0; i < PaletteSize; ++i) {
        const int d = i % 32;
        const int red = d, green = d << 5, blue = d << 10;
        int value = 0;
        switch (i / 32) {
        case 0: value = red | green | blue; break;
        case 1: value = red; break;
        case 2: value = green; break;
        case 3: value = blue; break;
        case 4: value = red | green; break;
        case 5: value = red | blue; break;
        case 6: value = green | blue; break;
        default: value = d * 1025 + 0x200; break; // red and blue, green fixed at 16
        }
        colours[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(value);
    }
    static constexpr std::uint16_t kFirstSixteen[16] = {
        0x0000, 0x0010, 0x0200, 0x0210, 0x4000, 0x4010, 0x4200, 0x6318,
        0x4210, 0x001F, 0x03E0, 0x03FF, 0x7C00, 0x7C1F, 0x7FE0, 0x7FFF,
    };
    for (std::size_t i = 0; i < 16; ++i)
        colours[i] = kFirstSixteen[i];
    return colours;
}

} // namespace spritemason
