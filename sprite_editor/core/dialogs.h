#pragma once

#include "sprite_editor/core/importchoice.h"

#include "common/dialogs.h"

#include <QString>

#include <optional>

namespace spritemason {

// Every modal interaction of spritemason (message boxes, questions, file
// dialogs, the folder browser, the export and import settings, the about box
// and the quick help) goes through this one interface. The window library
// provides the Qt implementation; tests use the scripted one of their support
// library, so no test ever waits on a real dialog.

// The shared words of message boxes and file dialogs.
using namespace mason::dialogtypes;

// What the export dialog asks for; every export starts with these defaults.
struct ExportSettings {
    QString name = QStringLiteral("gba-sprites");
    QString folder; // empty: the dialog fills in its starting folder
    bool comments = true;
};

// The system-modal warning box titled "File Error" that reports a failed
// file operation.
Message fileErrorMessage(const QString &text);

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

} // namespace spritemason
