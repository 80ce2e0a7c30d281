#pragma once

#include "core/dialogs.h"

#include <deque>
#include <optional>
#include <vector>

namespace tilemason {

// A Dialogs implementation for tests: records every message box, file dialog
// and properties dialog it is asked to show and answers from queues, never
// blocking.
class ScriptedDialogs : public Dialogs {
public:
    struct Message {
        QString text;
        QString title; // as passed; empty means ApplicationTitle
        MessageIcon icon;
        MessageButtons buttons;
    };
    struct FileRequest {
        FileDialogMode mode;
        FileDialogSettings settings;
    };

    // Answers for message boxes, taken in order; when empty the answer is Ok
    // (or Yes for Yes/No boxes).
    std::deque<MessageAnswer> messageAnswers;
    // Answers for file dialogs, taken in order; std::nullopt, or an empty
    // queue, is the user pressing Cancel.
    std::deque<std::optional<QString>> fileAnswers;
    // Answers for the map properties dialog, taken in order; std::nullopt, or
    // an empty queue, is the user pressing Cancel.
    std::deque<std::optional<MapPropertiesAnswer>> propertiesAnswers;

    std::vector<Message> messages;
    std::vector<FileRequest> fileRequests;
    std::vector<MapPropertiesRequest> propertiesRequests;

    MessageAnswer message(const QString &text, const QString &title, MessageIcon icon, MessageButtons buttons) override;
    std::optional<QString> fileDialog(FileDialogMode mode, const FileDialogSettings &settings) override;
    std::optional<MapPropertiesAnswer> mapProperties(const MapPropertiesRequest &request) override;

    // Queues a file name to be chosen by the next file dialog.
    void chooseFile(const QString &path) { fileAnswers.emplace_back(path); }
    // Queues a Cancel for the next file dialog.
    void cancelFile() { fileAnswers.emplace_back(std::nullopt); }
    // The texts of all message boxes shown so far, in order.
    QStringList messageTexts() const;
};

} // namespace tilemason
