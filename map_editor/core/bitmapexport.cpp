/*
 * Keeps the directory that bitmap exports go to, builds an export path from the map name, and
 * writes the view as BMP. The directory is a function-local static. A startup function reads it
 * once when the application object is created, so it captures the working directory of that
 * moment. A later setBitmapExportDirectory replaces it.
 */
#include "map_editor/core/bitmapexport.h"

#include "common/qtpicture.h"
#include "map_editor/core/cexport.h"

#include <QCoreApplication>
#include <QDir>

namespace tilemason {

namespace {

QString &exportDirectory()
{
    static QString directory;
    return directory;
}

void rememberStartDirectory()
{
    // Only an empty directory is filled, so one that was set stays.
    if (exportDirectory().isEmpty())
        exportDirectory() = QDir::currentPath();
}

} // namespace

} // namespace tilemason

namespace {

// Runs when the application object is created, before any window could
// change the working directory.
void captureStartDirectory()
{
    // Called only to capture the working directory; the value returned is not needed.
    tilemason::bitmapExportDirectory();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(captureStartDirectory)

namespace tilemason {

QString bitmapExportDirectory()
{
    rememberStartDirectory();
    return exportDirectory();
}

void setBitmapExportDirectory(const QString &directory)
{
    exportDirectory() = directory;
}

QString bitmapExportPath(const QString &directory, const QString &mapName)
{
    const QString name = QString::fromStdString(exportFileBaseName(mapName.toStdString()));
    // An unusable map name yields an empty path rather than a bare directory.
    if (name.isEmpty())
        return QString();
    QString path = directory;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + name + QStringLiteral(".bmp");
}

bool saveBitmapExport(const QString &path, const QImage &view, mason::Error *error)
{
    return mason::saveImage(path.toStdString(), view, "BMP", error);
}

} // namespace tilemason
