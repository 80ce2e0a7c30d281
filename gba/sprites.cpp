#include "gba/sprites.h"

#include "gba/bankedpalette.h"
#include "gba/outputs.h"

#include <QStringList>

#include <algorithm>
#include <map>

namespace gba {

namespace {

struct ObjDimensions {
    int width;
    int height;
};

// [shape][size] in the console's codes: square, wide, tall.
constexpr ObjDimensions kObjDimensions[3][4] = {
    {{8, 8}, {16, 16}, {32, 32}, {64, 64}},
    {{16, 8}, {32, 8}, {32, 16}, {64, 32}},
    {{8, 16}, {8, 32}, {16, 32}, {32, 64}},
};

std::nullopt_t spriteFailure(std::string *error, const std::string &message)
{
    if (error)
        *error = message;
    return std::nullopt;
}

std::nullopt_t frameFailure(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return std::nullopt;
}

} // namespace

std::optional<ObjSize> objSizeOf(int width, int height)
{
    for (int shape = 0; shape < 3; ++shape) {
        for (int size = 0; size < 4; ++size) {
            if (kObjDimensions[shape][size].width == width && kObjDimensions[shape][size].height == height)
                return ObjSize{shape, size};
        }
    }
    return std::nullopt;
}

std::pair<int, int> objDimensions(ObjSize size)
{
    const ObjDimensions d = kObjDimensions[std::clamp(size.shape, 0, 2)][std::clamp(size.size, 0, 3)];
    return {d.width, d.height};
}

QString objSizeNames()
{
    QStringList names;
    for (const auto &shape : kObjDimensions) {
        for (const ObjDimensions &d : shape)
            names.append(QStringLiteral("%1x%2").arg(d.width).arg(d.height));
    }
    return names.join(QStringLiteral(", "));
}

std::array<std::uint16_t, 4> objAttributes(const ObjSprite &sprite, int tileIndex)
{
    const auto attribute0
        = static_cast<std::uint16_t>(160 | (sprite.colours256 ? 1 << 13 : 0) | ((sprite.size.shape & 3) << 14));
    const auto attribute1 = static_cast<std::uint16_t>(240 | ((sprite.size.size & 3) << 14));
    const auto attribute2 = static_cast<std::uint16_t>((tileIndex & 0x3FF) | ((sprite.paletteBank & 15) << 12));
    return {attribute0, attribute1, attribute2, 0};
}

std::optional<ObjSet> layoutSprites(std::span<const std::uint8_t> memory, const std::vector<ObjSprite> &sprites,
                                    ObjMapping mapping, std::string *error)
{
    if (memory.size() != static_cast<std::size_t>(ObjMemoryBytes))
        return spriteFailure(error, "the sprite memory is " + std::to_string(memory.size()) + " bytes, not 32768");
    ObjSet set;
    if (mapping == ObjMapping::TwoD) {
        set.tiles.assign(memory.begin(), memory.end());
        set.units = ObjUnits;
    }
    for (const ObjSprite &sprite : sprites) {
        const std::string name = "sprite " + std::to_string(sprite.entry);
        if (sprite.size.shape < 0 || sprite.size.shape > 2 || sprite.size.size < 0 || sprite.size.size > 3)
            return spriteFailure(error, name + ": no sprite size of the console");
        const auto [width, height] = objDimensions(sprite.size);
        const int unitsPerTile = sprite.colours256 ? 2 : 1;
        const int columns = width / 8 * unitsPerTile; // units across in the grid
        const int rows = height / 8;
        if (sprite.tileBase < 0 || sprite.tileBase >= ObjUnits || sprite.tileBase % ObjGridSide + columns > ObjGridSide
            || sprite.tileBase / ObjGridSide + rows > ObjGridSide)
            return spriteFailure(error, name + ": its tiles reach past the 32 x 32 grid of sprite memory");
        if (mapping == ObjMapping::TwoD) {
            const auto attributes = objAttributes(sprite, sprite.tileBase);
            set.attributes.insert(set.attributes.end(), attributes.begin(), attributes.end());
            continue;
        }
        // Checked before copying: at most 1024 units plus one sprite's 128.
        if (set.units + rows * columns > ObjUnits)
            return spriteFailure(error, name + ": the sprites' tiles take "
                                            + std::to_string((set.units + rows * columns) * ObjUnitBytes)
                                            + " bytes in the one-dimensional mapping, more than the 32768 of sprite "
                                              "memory");
        const auto attributes = objAttributes(sprite, set.units);
        set.attributes.insert(set.attributes.end(), attributes.begin(), attributes.end());
        const std::size_t tileBytes = static_cast<std::size_t>(unitsPerTile) * ObjUnitBytes;
        for (int row = 0; row < rows; ++row) {
            // A row of the sprite's tiles is contiguous in the grid.
            const std::size_t from
                = (static_cast<std::size_t>(sprite.tileBase) + static_cast<std::size_t>(row) * 32) * ObjUnitBytes;
            const std::size_t bytes = tileBytes * static_cast<std::size_t>(width / 8);
            set.tiles.insert(set.tiles.end(), memory.begin() + static_cast<std::ptrdiff_t>(from),
                             memory.begin() + static_cast<std::ptrdiff_t>(from + bytes));
        }
        set.units += rows * columns;
    }
    return set;
}

namespace {

// The tiles of one frame in the one-dimensional order, with its colours.
struct CutFrame {
    int x = 0; // top-left pixel in the picture
    int y = 0;
    std::vector<const TilePixels *> tiles;
    ColourSet colours;
};

} // namespace

std::optional<FrameSet> convertFrames(const QImage &image, const Transparency &transparency, const QString &name,
                                      const FrameOptions &options, QString *error)
{
    const std::optional<ObjSize> size = objSizeOf(options.width, options.height);
    if (!size)
        return frameFailure(error,
                            QStringLiteral("%1: %2x%3 is no sprite size of the console (%4)")
                                .arg(name)
                                .arg(options.width)
                                .arg(options.height)
                                .arg(objSizeNames()));
    if (options.bpp != 4 && options.bpp != 8)
        return frameFailure(error, QStringLiteral("the depth must be 4 or 8 bits a pixel"));
    if (image.isNull() || image.width() % options.width != 0 || image.height() % options.height != 0)
        return frameFailure(error,
                            QStringLiteral("%1 is %2x%3 pixels, not a whole number of %4x%5 frames")
                                .arg(name)
                                .arg(image.width())
                                .arg(image.height())
                                .arg(options.width)
                                .arg(options.height));
    QString reason;
    const std::optional<TiledPicture> picture = cutTiles(image, transparency, true, &reason);
    if (!picture)
        return frameFailure(error, QStringLiteral("%1: %2").arg(name, reason));

    // Frames in row order; colours ranked by first appearance, frame by frame.
    const int across = image.width() / options.width;
    const int down = image.height() / options.height;
    const int tileColumns = options.width / 8;
    const int tileRows = options.height / 8;
    std::vector<CutFrame> frames;
    frames.reserve(static_cast<std::size_t>(across) * static_cast<std::size_t>(down));
    ColourRanking ranking;
    std::vector<ColourSet> sets;
    for (int fy = 0; fy < down; ++fy) {
        for (int fx = 0; fx < across; ++fx) {
            CutFrame frame;
            frame.x = fx * options.width;
            frame.y = fy * options.height;
            std::vector<bool> seen(0x8000, false);
            for (int ty = 0; ty < tileRows; ++ty) {
                for (int tx = 0; tx < tileColumns; ++tx) {
                    const std::size_t cell
                        = static_cast<std::size_t>(fy * tileRows + ty) * static_cast<std::size_t>(picture->columns)
                        + static_cast<std::size_t>(fx * tileColumns + tx);
                    const TilePixels &tile = picture->tiles[cell];
                    frame.tiles.push_back(&tile);
                    for (const std::uint16_t pixel : tile) {
                        if (pixel == Transparent || seen[pixel])
                            continue;
                        seen[pixel] = true;
                        ranking.add(pixel);
                        frame.colours.push_back(pixel);
                    }
                }
            }
            std::sort(frame.colours.begin(), frame.colours.end());
            if (options.bpp == 4 && frame.colours.size() > 15)
                return frameFailure(error,
                                    QStringLiteral("%1: the frame at (%2, %3) has %4 colours, more than the 15 of a "
                                                   "4bpp palette bank")
                                        .arg(name)
                                        .arg(frame.x)
                                        .arg(frame.y)
                                        .arg(frame.colours.size()));
            sets.push_back(frame.colours);
            frames.push_back(std::move(frame));
        }
    }

    std::optional<BankedPalette> palette;
    if (options.palette) {
        palette = fixedPalette(*options.palette, options.bpp, options.firstBank, &reason);
        if (!palette)
            return frameFailure(error, QStringLiteral("%1: %2").arg(name, reason));
        for (const CutFrame &frame : frames) {
            for (const Colour colour : frame.colours) {
                if (!paletteHolds(*palette, colour))
                    return frameFailure(error,
                                        QStringLiteral("%1: the frame at (%2, %3) has the colour 0x%4 (BGR555), which "
                                                       "is not in the palette")
                                            .arg(name)
                                            .arg(frame.x)
                                            .arg(frame.y)
                                            .arg(colour, 4, 16, QLatin1Char('0')));
            }
        }
        palette->colours = ranking.count;
        if (const std::optional<std::size_t> unheld = assignFixedBanks(*palette, sets))
            return frameFailure(error,
                                QStringLiteral("%1: no bank of the palette holds all the colours of the frame "
                                               "at (%2, %3)")
                                    .arg(name)
                                    .arg(frames[*unheld].x)
                                    .arg(frames[*unheld].y));
    } else {
        palette = buildPalette(sets, ranking, options.bpp, options.banks, QStringLiteral("frames"), &reason);
        if (!palette)
            return frameFailure(error, QStringLiteral("%1: %2").arg(name, reason));
    }

    FrameSet result;
    result.size = *size;
    result.frames = static_cast<int>(frames.size());
    result.palette = palette->bytes;
    result.colours = palette->colours;
    result.banksUsed = options.bpp == 4 ? static_cast<int>(palette->lookups.size()) : 1;
    const int unitsPerFrame = tileColumns * tileRows * (options.bpp == 4 ? 1 : 2);
    // Frames already stored, by their bytes.
    std::map<QByteArray, int> stored;
    int units = 0;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const int bank = palette->bankOfSet[f];
        std::vector<IndexedTile> tiles;
        tiles.reserve(frames[f].tiles.size());
        for (const TilePixels *tile : frames[f].tiles)
            tiles.push_back(indexTile(*tile, palette->lookups[static_cast<std::size_t>(bank)]));
        const QByteArray bytes = encodeTiles(tiles, options.bpp);
        int first = units;
        auto known = options.dedup ? stored.find(bytes) : stored.end();
        if (known != stored.end()) {
            first = known->second;
        } else {
            if (units + unitsPerFrame > ObjUnits)
                return frameFailure(error,
                                    QStringLiteral("%1: the frames take more than the 32768 bytes of sprite "
                                                   "memory (%2 bytes by frame %3)")
                                        .arg(name)
                                        .arg(static_cast<qint64>(units + unitsPerFrame) * ObjUnitBytes)
                                        .arg(f));
            if (options.dedup)
                stored.emplace(bytes, units);
            result.tiles += bytes;
            units += unitsPerFrame;
            ++result.stored;
        }
        const int hardwareBank = options.bpp == 4 ? options.firstBank + bank : 0;
        result.frameTable.push_back(static_cast<std::uint16_t>((first & 0x3FF) | ((hardwareBank & 15) << 12)));
    }
    return result;
}

} // namespace gba
