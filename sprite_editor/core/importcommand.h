#pragma once

#include "sprite_editor/core/dialogs.h"
#include "sprite_editor/core/spriteimport.h"

#include <QString>

#include <optional>

namespace spritemason {

class SpriteProject;
struct AreaRectangle;

// The window's picture import, over the import of spriteimport.h and
// importjob.h.

// "Unable to Import from\r\nfile path:" + path, system-modal with the warning
// icon, titled "File Error" or "File Format Error".
Message pictureFaultMessage(PictureFault fault, const QString &path);

// The file dialog of the import: ".bmp" by default, the picture types and
// all files.
FileRequest pictureFileRequest();

// The import the window runs when an import rectangle is confirmed: asks for
// a picture file (the dialog starts in the user's home directory), reads and
// decodes it (a fault shows "File Error" or "File Format Error"), asks for
// the settings with the picture, and on Import runs them as an ImportJob
// (importjob.h) that overwrites sprites of the same depth, which the area's
// question accepted. Nothing is written when a dialog is cancelled, the
// picture cannot be read, or the rectangle is not one an import of this
// depth may fill (checkImportRectangle, asked before any dialog).
std::optional<ImportOutcome> importCommand(SpriteProject &project, Dialogs &dialogs, const AreaRectangle &rectangle,
                                           bool depth256);

} // namespace spritemason
