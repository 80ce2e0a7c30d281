#pragma once

#include "sprite_editor/core/spriteproject.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace spritemason {

class Dialogs;
struct ExportSettings;

// The web address named in the tool line of exported files and in the about
// box; set at build time (CMake cache variable SPRITEMASON_WEB_ADDRESS).
QString makerWebAddress();

// The export name with every space, + - ( ) ? and ! replaced by '_'.
QString exportBaseName(const QString &exportName);

struct ExportPaths {
    QString source; // folder/NAME.c
    QString header; // folder/NAME.h
};
// The separator is always added, also after a folder that ends with one.
ExportPaths exportPathsFor(const QString &folder, const QString &baseName);

// The two files, every line ended by CR LF.
QByteArray exportHeaderText(const QString &baseName);
QByteArray exportSourceText(const SpriteProject &project, bool comments);

// Writes NAME.h and NAME.c into the folder. Each file appears under its final
// name only when complete; on failure *error holds the file layer's reason and
// neither final name has been touched unless the header was already
// committed. Neither file may be one of `inputs` (the project file read):
// such an export is refused before anything is written.
bool saveExport(const SpriteProject &project, const ExportSettings &settings, ExportPaths *paths = nullptr,
                QString *error = nullptr, const QStringList &inputs = {});

// The Export button. `twoDimensional` is the state of the 2D radio button;
// `startFolder` is the folder the export dialog starts with.
// `inputs` are the files the project was read from: an export whose .h or
// .c would replace one of them is refused.
void exportCommand(const SpriteProject &project, Dialogs &dialogs, bool twoDimensional, const QString &startFolder,
                   const QStringList &inputs = {});

// Title of the export dialog's folder browser.
QString exportFolderTitle();

} // namespace spritemason
