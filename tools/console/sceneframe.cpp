/*
 * Rebuilds the frame the console should show for a scene, using the editors' own loaders and
 * drawing code, so it can be compared with the emulator's. drawSceneFrame drives the work. It
 * draws the map whole through a map view and scrolls it onto a screen-sized frame with wraparound.
 * An optional picture background is scrolled the same way and laid in front wherever it is not
 * transparent. The frame is then reduced to the console's colours, and the sprites are drawn last.
 * The first fault in any file ends the drawing, with a message through mason::Error; compareFrames
 * then counts the pixels where two frames differ and draws a picture of them.
 */
#include "tools/console/sceneframe.h"

#include "map_editor/core/mapdefines.h"
#include "map_editor/core/mapfile.h"
#include "map_editor/core/mapview.h"
#include "map_editor/core/qtmapfile.h"
#include "map_editor/core/tilesheet.h"
#include "sprite_editor/core/spritedrawing.h"
#include "sprite_editor/core/spriteprojectfile.h"

#include "common/qtpicture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace console {

namespace {

// A colour the sprite editor never shows (it shows each 5-bit channel times
// 8): it stands for the transparent pixels of a sprite drawn on its own.
constexpr QRgb SpriteTransparent = qRgb(1, 2, 3);

// Keeps the top 5 bits of an 8-bit channel and copies their top 3 into the low bits: 200 gives 25,
// then 200 | 6 = 206, while 255 stays 255 and 0 stays 0. A second pass changes nothing, since 206
// gives 206 again.
int widened(int channel)
{
    const int c = channel >> 3;
    return (c << 3) | (c >> 2);
}

// A regular background is 256 or 512 pixels on each side, in any of the four pairings.
bool isRegularSide(int pixels)
{
    return pixels == 256 || pixels == 512;
}

// The messages are built with Qt's text functions here, and handed over as
// the house's errors.
void setError(mason::Error *error, const QString &message)
{
    mason::fail(error, message.toStdString());
}

} // namespace

QRgb emulatorColour(QRgb colour)
{
    return qRgb(widened(qRed(colour)), widened(qGreen(colour)), widened(qBlue(colour)));
}

std::optional<QImage> loadMapPicture(const QString &path, mason::Error *error)
{
    mason::Error reason;
    const std::string file = QFile::encodeName(path).toStdString();
    std::optional<tilemason::MapFileData> data = tilemason::loadMapFileData(file, &reason);
    if (!data) {
        setError(error, QStringLiteral("cannot read map %1: %2").arg(path, QString::fromStdString(reason)));
        return std::nullopt;
    }
    // Maps move between machines: when the stored path is gone, the sheet
    // of the same name beside the map is used.
    QString sheetPath = QString::fromStdString(data->tileSheetPath);
    if (!QFileInfo::exists(sheetPath))
        sheetPath = QDir::cleanPath(
            QFileInfo(path).dir().filePath(QString::fromStdString(tilemason::fileNameOfPath(data->tileSheetPath))));
    std::optional<QImage> sheet = tilemason::loadTileSheet(sheetPath, &reason);
    if (!sheet) {
        setError(error,
                 QStringLiteral("cannot read the tile sheet %1 of %2: %3")
                     .arg(sheetPath, path, QString::fromStdString(reason)));
        return std::nullopt;
    }
    std::optional<tilemason::MapGrid> grid = tilemason::buildGrid(*data, sheet->width(), &reason);
    if (!grid) {
        setError(error, QStringLiteral("%1: %2").arg(path, QString::fromStdString(reason)));
        return std::nullopt;
    }
    // Cells are 8 pixels square, so a regular background is 32 or 64 cells on a side.
    const int width = grid->columns() * 8;
    const int height = grid->rows() * 8;
    if (!isRegularSide(width) || !isRegularSide(height)) {
        setError(
            error,
            QStringLiteral("%1: %2 x %3 pixels is no size of a regular background").arg(path).arg(width).arg(height));
        return std::nullopt;
    }

    // An empty cell is a transparent tile on the console, which shows the
    // backdrop colour there, and the view shows its own background.
    for (int y = 0; y < grid->rows(); ++y) {
        for (int x = 0; x < grid->columns(); ++x) {
            // A negative Tile marks an empty cell, and a single such cell rejects the whole map.
            if ((*grid)(x, y).Tile < 0) {
                setError(error, QStringLiteral("%1: cell (%2, %3) is empty").arg(path).arg(x).arg(y));
                return std::nullopt;
            }
        }
    }

    tilemason::LoadedMap map;
    // When no name is stored, the name comes from the map file's path.
    map.document.name = data->name ? *data->name : tilemason::mapNameFromPath(file);
    map.document.tileSheetPath = data->tileSheetPath;
    map.document.grid = std::move(*grid);
    map.tileSheet = std::move(*sheet);
    tilemason::MapDefines state;
    tilemason::applyLoadedMap(state, map);
    // The view draws into its surface from the state, with an empty preview. The scroll is set to
    // 0 before RedrawMap so the surface starts at the map's corner; scrolledScreen applies the
    // scene's scroll afterwards.
    const QImage preview;
    tilemason::MapView view(state, preview);
    state.ScrollX = 0;
    state.ScrollY = 0;
    view.RedrawMap();
    // The view's surface (640 x 528) holds every regular background whole.
    return view.surface.copy(0, 0, width, height);
}

std::optional<QImage> loadPictureBackground(const QString &path, mason::Error *error)
{
    const mason::QtPicture picture = mason::loadQtPicture(path, mason::PictureLimits{});
    if (picture.fault != mason::PictureFault::None) {
        setError(error, picture.error);
        return std::nullopt;
    }
    if (!isRegularSide(picture.image.width()) || !isRegularSide(picture.image.height())) {
        setError(error,
                 QStringLiteral("%1: %2 x %3 pixels is no size of a regular background")
                     .arg(path)
                     .arg(picture.image.width())
                     .arg(picture.image.height()));
        return std::nullopt;
    }
    // The result always has an alpha channel, which drawSceneFrame uses to decide which pixels
    // cover the map.
    QImage image = picture.image.convertToFormat(QImage::Format_ARGB32);
    // In a paletted picture, index 0 becomes transparent whatever its colour. Pictures in other
    // formats keep whatever alpha they carry.
    if (picture.image.format() == QImage::Format_Indexed8) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (picture.image.pixelIndex(x, y) == 0)
                    image.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
    return image;
}

// Copies the screen-sized window at the scroll position, wrapping in both directions. The second
// modulo handles negative scrolls: x = -3 on a 256-wide background gives -3 % 256 = -3, then 253.
QImage scrolledScreen(const QImage &background, QPoint scroll)
{
    // The screen keeps the background's format, so a picture's transparency survives into
    // drawSceneFrame.
    QImage screen(ScreenWidth, ScreenHeight, background.format());
    const int width = background.width();
    const int height = background.height();
    for (int y = 0; y < ScreenHeight; ++y) {
        const int sourceY = ((scroll.y() + y) % height + height) % height;
        for (int x = 0; x < ScreenWidth; ++x) {
            const int sourceX = ((scroll.x() + x) % width + width) % width;
            screen.setPixel(x, y, background.pixel(sourceX, sourceY));
        }
    }
    return screen;
}

void drawSceneSprites(QImage &frame, const spritemason::SpriteProject &project, const std::vector<QPoint> &positions)
{
    // The console's order: entry 0 of object memory in front, so the sprites
    // are drawn from the last shown to the first.
    std::vector<int> shown;
    // The first defined sprites, one per position, are paired in index order with the positions.
    // Positions beyond the defined sprites are ignored.
    for (int sprite = 0; sprite < spritemason::SpriteCount && shown.size() < positions.size(); ++sprite) {
        if (project.entry(sprite).defined())
            shown.push_back(sprite);
    }
    // Index 0 is transparent; the editor shows it as palette entry 0 at both
    // depths, which stands in for the transparent pixels here.
    spritemason::DisplayPalette colours = spritemason::displayColours(project.palette());
    colours[0] = SpriteTransparent;
    // Sprites are drawn back to front, so earlier ones overwrite later ones. A sprite whose info
    // is invalid is skipped but still uses up its position.
    for (std::size_t k = shown.size(); k-- > 0;) {
        const int sprite = shown[k];
        const spritemason::SpriteInfo info = project.GetSpriteInfo(sprite);
        if (!info.valid)
            continue;
        // Each sprite is drawn alone onto the marker colour, and only pixels that differ from the
        // marker are copied, clipped to the frame.
        QImage picture(info.width, info.height, QImage::Format_RGB32);
        picture.fill(SpriteTransparent);
        spritemason::drawSprite(picture, project, colours, sprite, QPoint(0, 0));
        const QPoint at = positions[k];
        for (int y = 0; y < info.height; ++y) {
            for (int x = 0; x < info.width; ++x) {
                const QRgb pixel = picture.pixel(x, y);
                const QPoint target = at + QPoint(x, y);
                // The frame is already in console colours by now, so each sprite pixel is
                // converted as it is copied.
                if (pixel != SpriteTransparent && frame.rect().contains(target))
                    frame.setPixel(target, emulatorColour(pixel));
            }
        }
    }
}

std::optional<QImage> drawSceneFrame(const Scene &scene, mason::Error *error)
{
    const std::optional<QImage> background = loadMapPicture(scene.map, error);
    if (!background)
        return std::nullopt;
    QImage frame = scrolledScreen(*background, scene.scroll);
    if (!scene.picture.isEmpty()) {
        const std::optional<QImage> picture = loadPictureBackground(scene.picture, error);
        if (!picture)
            return std::nullopt;
        const QImage front = scrolledScreen(*picture, scene.pictureScroll);
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                // Any alpha other than 0 counts as covering, so a half-transparent pixel replaces
                // the map pixel entirely.
                if (qAlpha(front.pixel(x, y)) != 0)
                    frame.setPixel(x, y, front.pixel(x, y));
            }
        }
    }
    // The conversion runs after the two backgrounds are merged and before the sprites are drawn.
    for (int y = 0; y < frame.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            row[x] = emulatorColour(row[x]);
    }
    if (!scene.sprites.isEmpty()) {
        spritemason::SpriteProject project;
        mason::Error reason;
        if (!spritemason::loadProjectFile(project, scene.sprites.toStdString(), &reason)) {
            setError(error,
                     QStringLiteral("cannot read sprites %1: %2").arg(scene.sprites, QString::fromStdString(reason)));
            return std::nullopt;
        }
        drawSceneSprites(frame, project, scene.spritePositions);
    }
    return frame;
}

// Both frames are taken as opaque RGB32 over the larger of their two sizes, and a pixel outside
// either frame counts as differing. For example, 240 x 160 against 256 x 160 adds 16 x 160 = 2560
// differing pixels. Differing pixels are red in the difference picture; matching ones show the
// actual colour at a quarter of its brightness.
FrameComparison compareFrames(const QImage &expected, const QImage &actual)
{
    FrameComparison result;
    const QImage a = expected.convertToFormat(QImage::Format_RGB32);
    const QImage b = actual.convertToFormat(QImage::Format_RGB32);
    const int width = std::max(a.width(), b.width());
    const int height = std::max(a.height(), b.height());
    result.difference = QImage(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool inBoth = a.rect().contains(x, y) && b.rect().contains(x, y);
            if (inBoth && a.pixel(x, y) == b.pixel(x, y)) {
                const QRgb shown = b.pixel(x, y);
                result.difference.setPixel(x, y, qRgb(qRed(shown) / 4, qGreen(shown) / 4, qBlue(shown) / 4));
            } else {
                ++result.differing;
                result.difference.setPixel(x, y, qRgb(255, 0, 0));
            }
        }
    }
    return result;
}

} // namespace console
