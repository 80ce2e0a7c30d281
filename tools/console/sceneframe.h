#pragma once
#include "common/error.h"

#include "sprite_editor/core/spriteproject.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <optional>
#include <vector>

namespace console {

// The frame a Game Boy Advance shows for a scene, drawn by the editors' own
// code: the background through the map editor's view (the picture its bitmap
// export saves), the sprites through the sprite editor's drawing of a sprite.
// A console's output can then be judged pixel for pixel against it.

constexpr int ScreenWidth = 240;
constexpr int ScreenHeight = 160;

// The colour the emulator shows for a colour that the tools store in 15 bits:
// each channel's top five bits c, widened to eight as (c << 3) | (c >> 2).
QRgb emulatorColour(QRgb colour);

struct Scene {
    QString map;   // a tilemason .map: the regular background
    QPoint scroll; // the background's scroll registers
    // A picture as a second regular background in front of the map, or
    // none; its transparent pixels (alpha 0, or index 0 of an indexed
    // picture, as mason gba-bg takes them) show the map.
    QString picture;
    QPoint pictureScroll;
    QString sprites; // a spritemason .velk
    // The screen position of each defined sprite, in entry order; sprites
    // beyond the list are not shown.
    std::vector<QPoint> spritePositions;
};

// The whole map as the map editor's view draws it at zoom 1 from its top-left
// cell. Its sheet is the one the map names, or, when that is gone, the sheet
// of the same file name beside the map (as mason gba-bg finds it). The map
// must be one of the console's regular sizes (256 or 512 pixels a side) and
// have no empty cell.
std::optional<QImage> loadMapPicture(const QString &path, mason::Error *error);

// A picture as a background: one of the regular sizes, as ARGB32 with its
// transparent pixels at alpha 0.
std::optional<QImage> loadPictureBackground(const QString &path, mason::Error *error);

// The screen's part of a background picture at a scroll position: the
// console repeats the background in both directions.
QImage scrolledScreen(const QImage &background, QPoint scroll);

// Draws the defined sprites of a project at their positions over `frame`, in
// the console's order (a lower entry in front of a higher one), with index 0
// of a sprite's colours transparent.
void drawSceneSprites(QImage &frame, const spritemason::SpriteProject &project, const std::vector<QPoint> &positions);

// The expected frame of a scene, in the emulator's colours.
std::optional<QImage> drawSceneFrame(const Scene &scene, mason::Error *error);

// Pixels that differ between two frames of the same size, and a picture of
// them: the differing pixels red, the others the actual frame's, darkened.
struct FrameComparison {
    long long differing = 0;
    QImage difference;
};
FrameComparison compareFrames(const QImage &expected, const QImage &actual);

} // namespace console
