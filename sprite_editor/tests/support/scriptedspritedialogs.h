#pragma once

#include "sprite_editor/core/dialogs.h"

#include "testsupport/scripteddialogs.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace spritemason {

// The shared scripted dialogs with spritemason's own: records every request
// and answers from queues; an empty queue answers "cancelled".
class ScriptedDialogs : public Dialogs, public mason::ScriptedDialogs {
public:
    std::vector<ExportSettings> exportDefaults;
    std::vector<ImportDialogRequest> importRequests;
    int aboutBoxes = 0; // times the about box was asked for
    int quickHelps = 0; // times the quick help was asked for

    std::deque<std::optional<ExportSettings>> exportAnswers;
    std::deque<std::optional<ImportSettings>> importAnswers;
    // When set, the import settings dialog is answered by this instead of
    // importAnswers: a widget test opens the real dialog without exec(),
    // drives its controls and returns what the dialog answered.
    std::function<std::optional<ImportSettings>(const ImportDialogRequest &request)> importDialog;

    std::optional<ExportSettings> exportSettings(const ExportSettings &defaults) override;
    std::optional<ImportSettings> importSettings(const ImportDialogRequest &request) override;
    void aboutBox() override { ++aboutBoxes; }
    void quickHelp() override { ++quickHelps; }
};

} // namespace spritemason
