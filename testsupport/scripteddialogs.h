#pragma once

#include "common/dialogs.h"

#include <deque>
#include <optional>
#include <vector>

namespace mason {

// The front of an answer queue, or the fallback when the queue is empty.
// GCC 12 reports a false "may be used uninitialized" for optionals of Qt
// strings moved out of a deque.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
template <typename T> T takeAnswer(std::deque<T> &answers, T fallback)
{
    if (answers.empty())
        return fallback;
    T answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// A Dialogs implementation for tests: records every message box, file dialog
// and folder browser it is asked to show and answers from queues, never
// blocking. The editors' scripted dialogs derive from it.
class ScriptedDialogs : public virtual Dialogs {
public:
    struct FileDialog {
        FileDialogMode mode;
        FileRequest request;
    };
    struct FolderDialog {
        QString title;
        QString startDirectory;
    };

    // Answers for message boxes, taken in order; when empty the answer is Ok,
    // Yes for questions, and Cancel for the unsaved-changes question (so a
    // test that did not expect it loses no work and notices).
    std::deque<MessageAnswer> messageAnswers;
    // Answers for file dialogs, taken in order; std::nullopt, or an empty
    // queue, is the user pressing Cancel. A chosen name without an extension
    // gets the request's default extension, as in the real dialog.
    std::deque<std::optional<QString>> fileAnswers;
    // Answers for the folder browser, likewise.
    std::deque<std::optional<QString>> folderAnswers;

    std::vector<Message> messages;
    std::vector<FileDialog> fileRequests;
    std::vector<FolderDialog> folderRequests;

    MessageAnswer message(const Message &message) override;
    std::optional<QString> fileDialog(FileDialogMode mode, const FileRequest &request) override;
    std::optional<QString> chooseFolder(const QString &title, const QString &startDirectory) override;

    // Queues a file name to be chosen by the next file dialog.
    void chooseFile(const QString &path) { fileAnswers.emplace_back(path); }
    // Queues a Cancel for the next file dialog.
    void cancelFile() { fileAnswers.emplace_back(std::nullopt); }
    // The texts of all message boxes shown so far, in order.
    QStringList messageTexts() const;
};

} // namespace mason
