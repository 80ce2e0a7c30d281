#pragma once

#include "sprite_editor/core/spritecexport.h"

#include <QString>
#include <QStringList>

namespace spritemason {

class Dialogs;

// The Export button. `twoDimensional` is the state of the 2D radio button;
// `startFolder` is the folder the export dialog starts with.
// `inputs` are the files the project was read from: an export whose .h or
// .c would replace one of them is refused.
void exportCommand(const SpriteProject &project, Dialogs &dialogs, bool twoDimensional, const QString &startFolder,
                   const QStringList &inputs = {});

// Title of the export dialog's folder browser.
QString exportFolderTitle();

} // namespace spritemason
