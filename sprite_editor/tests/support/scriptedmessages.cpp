/*
 * Test double for the message and file dialogs: each call records its request in a public list and
 * answers from the matching queue, with a fallback when the queue is empty.
 */
#include "scriptedmessages.h"

namespace spritemason {

// GCC 12 reports a false "may be used uninitialized" for optionals of Qt
// strings moved out of a deque.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// Pops and returns the front answer, or returns fallback when the queue is empty.
template <typename T> static T takeFront(std::deque<T> &queue, T fallback)
{
    if (queue.empty())
        return fallback;
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}

MessageAnswer ScriptedMessages::show(const Message &message)
{
    shown.push_back(message);
    // An Ok-only message answers Ok by default; every other button set answers Yes.
    const MessageAnswer fallback = message.buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Yes;
    return takeFront(answers, fallback);
}

std::optional<QString> ScriptedMessages::openFile(const FileRequest &request)
{
    // Open and save share one answer queue and one request list, so queued answers are used in
    // call order across both.
    fileRequests.push_back(request);
    return takeFront(files, std::optional<QString>{});
}

std::optional<QString> ScriptedMessages::saveFile(const FileRequest &request)
{
    fileRequests.push_back(request);
    return takeFront(files, std::optional<QString>{});
}

std::optional<QString> ScriptedMessages::chooseFolder(const QString &title)
{
    folderTitles.push_back(title);
    return takeFront(folders, std::optional<QString>{});
}

std::optional<ExportSettings> ScriptedMessages::exportSettings(const ExportSettings &defaults)
{
    exportDefaults.push_back(defaults);
    return takeFront(settings, std::optional<ExportSettings>{});
}

std::optional<ImportSettings> ScriptedMessages::importSettings(const ImportDialogRequest &request)
{
    importRequests.push_back(request);
    // When the callback is set it answers, and importAnswers is left untouched.
    if (importDialog)
        return importDialog(request);
    return takeFront(importAnswers, std::optional<ImportSettings>{});
}

} // namespace spritemason
