#pragma once

#include "sprite_editor/core/importchoice.h"
#include "sprite_editor/core/spritecexport.h"

#include "common/dialogs.h"
#include "common/image.h"

#include <QSize>
#include <QString>

#include <optional>

namespace spritemason {

class SpriteProject;

// Every modal interaction of spritemason (message boxes, questions, file
// dialogs, the folder browser, the export and import settings, the about box
// and the quick help) goes through this one interface. The window library
// provides the Qt implementation; tests use the scripted one of their support
// library, so no test ever waits on a real dialog.

// The shared words of message boxes and file dialogs.
using namespace mason::dialogtypes;

// The settings dialog's inputs: the decoded picture, the import area's size
// in pixels (W x H) and the creation depth, which sets the palette ranges.
struct ImportDialogRequest {
    mason::Image picture;
    QSize area;
    bool depth256 = false;
};

// The system-modal warning box titled "File Error" that reports a failed
// file operation.
Message fileErrorMessage(const QString &text);

// The refusal of a creation when all 128 sprites are defined.
Message tableFullMessage();

class Dialogs : public virtual mason::Dialogs {
public:
    // Shows the export dialog starting from the given values; nullopt when cancelled.
    virtual std::optional<ExportSettings> exportSettings(const ExportSettings &defaults) = 0;
    // Shows the import settings dialog with its live preview; the chosen
    // settings on Import, nullopt on Cancel.
    virtual std::optional<ImportSettings> importSettings(const ImportDialogRequest &request) = 0;
    // Shows the about box; returns when it is closed.
    virtual void aboutBox() = 0;
    // Shows the quick help; returns when it is closed.
    virtual void quickHelp() = 0;
};

// Where the project's refusals are shown (tableFullMessage when a creation
// finds the table full); null: they are only returned.
void setRefusalDialogs(SpriteProject &project, Dialogs *dialogs);

} // namespace spritemason
