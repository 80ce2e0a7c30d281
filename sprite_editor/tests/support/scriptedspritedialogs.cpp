/*
 * Answers spritemason's export and import settings dialogs from queues after recording each
 * request, with an empty optional as the fallback.
 */
#include "sprite_editor/tests/support/scriptedspritedialogs.h"

namespace spritemason {

std::optional<ExportSettings> ScriptedDialogs::exportSettings(const ExportSettings &defaults)
{
    exportDefaults.push_back(defaults);
    return mason::takeAnswer(exportAnswers, std::optional<ExportSettings>());
}

std::optional<ImportSettings> ScriptedDialogs::importSettings(const ImportDialogRequest &request)
{
    importRequests.push_back(request);
    // A set callback answers instead of importAnswers.
    if (importDialog)
        return importDialog(request);
    return mason::takeAnswer(importAnswers, std::optional<ImportSettings>());
}

} // namespace spritemason
