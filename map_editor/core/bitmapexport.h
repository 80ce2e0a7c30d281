#pragma once

#include "common/error.h"

#include <QImage>
#include <QString>

namespace tilemason {

// The directory the bitmap export writes into: the working directory the
// program was started in (captured when the application object is created).
// Tests point it elsewhere with setBitmapExportDirectory.
QString bitmapExportDirectory();
void setBitmapExportDirectory(const QString &directory);

// directory + '/' + exportFileBaseName(mapName) + ".bmp"; a directory that
// already ends with a separator gets no second one. Empty when the map name
// leaves no usable file name.
QString bitmapExportPath(const QString &directory, const QString &mapName);

// Saves the view picture as a Windows bitmap, replacing any file of that name.
bool saveBitmapExport(const QString &path, const QImage &view, mason::Error *error);

} // namespace tilemason
