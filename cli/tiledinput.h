#pragma once

#include "gba/convert.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace mason {

// Whether an input of gba-bg is a Tiled map (.tmx, .tmj or .json).
bool isTiledMapFile(const QString &path);

// Decodes a picture with the caller's caps, or says why not.
using PictureLoader = std::function<std::optional<QImage>(const QString &path, QString *error)>;

// The tile layers of a Tiled map as gba-bg inputs, one a layer in the file's
// order (only those named in `layers`, when any are). Tiled's flips become
// the tiles' flips, tiles larger than 8 x 8 are cut into the console's, GID
// 0 is an empty cell. What the console cannot show is an error naming it: a
// diagonally flipped (rotated) cell, an image layer or tile objects among
// the layers converted, an unsupported orientation, an infinite map. `read`
// gets every file read (the map, its tileset files and pictures).
std::optional<std::vector<gba::BackgroundInput>> readTiledMapInputs(const QString &path, const QStringList &layers,
                                                                    const gba::Transparency &transparency,
                                                                    const PictureLoader &loadPicture, QStringList *read,
                                                                    QString *error);

} // namespace mason
