#pragma once

#include "core/spritemessages.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace spritemason {

// Records every request and answers from queues; an empty queue answers
// Ok/Yes for messages and "cancelled" for the dialogs.
class ScriptedMessages : public Messages {
public:
    std::vector<Message> shown;
    std::vector<FileRequest> fileRequests;
    std::vector<QString> folderTitles;
    std::vector<ExportSettings> exportDefaults;
    std::vector<ImportDialogRequest> importRequests;
    int aboutBoxes = 0; // times the about box was asked for
    int quickHelps = 0; // times the quick help was asked for

    std::deque<MessageAnswer> answers;
    std::deque<std::optional<QString>> files;
    std::deque<std::optional<QString>> folders;
    std::deque<std::optional<ExportSettings>> settings;
    std::deque<std::optional<ImportSettings>> importAnswers;
    // When set, the import settings dialog is answered by this instead of
    // importAnswers: a widget test opens the real dialog without exec(),
    // drives its controls and returns what the dialog answered.
    std::function<std::optional<ImportSettings>(const ImportDialogRequest &request)> importDialog;

    MessageAnswer show(const Message &message) override;
    std::optional<QString> openFile(const FileRequest &request) override;
    std::optional<QString> saveFile(const FileRequest &request) override;
    std::optional<QString> chooseFolder(const QString &title) override;
    std::optional<ExportSettings> exportSettings(const ExportSettings &defaults) override;
    std::optional<ImportSettings> importSettings(const ImportDialogRequest &request) override;
    void aboutBox() override { ++aboutBoxes; }
    void quickHelp() override { ++quickHelps; }
};

} // namespace spritemason
