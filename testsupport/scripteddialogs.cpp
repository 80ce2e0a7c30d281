/*
 * Records each dialog request in its vector and answers it from the matching queue through
 * takeAnswer, so a test queues answers first and checks the recorded requests afterwards; an empty
 * queue yields a fallback instead of blocking.
 */
#include "testsupport/scripteddialogs.h"

namespace mason {

MessageAnswer ScriptedDialogs::message(const Message &message)
{
    messages.push_back(message);
    MessageAnswer fallback = MessageAnswer::Ok;
    if (message.buttons == MessageButtons::YesNo || message.buttons == MessageButtons::YesNoCancel)
        fallback = MessageAnswer::Yes;
    else if (message.buttons == MessageButtons::SaveDiscardCancel)
        fallback = MessageAnswer::Cancel;
    return takeAnswer(messageAnswers, fallback);
}

std::optional<QString> ScriptedDialogs::fileDialog(FileDialogMode mode, const FileRequest &request)
{
    fileRequests.push_back({mode, request});
    // An empty queue and a queued nullopt both reach the Cancel return below.
    const std::optional<QString> answer = takeAnswer(fileAnswers, std::optional<QString>());
    if (!answer)
        return std::nullopt;
    // The default extension is applied only to a chosen name, never to a Cancel.
    return withDefaultExtension(*answer, request.defaultExtension);
}

std::optional<QString> ScriptedDialogs::chooseFolder(const QString &title, const QString &startDirectory)
{
    folderRequests.push_back({title, startDirectory});
    return takeAnswer(folderAnswers, std::optional<QString>());
}

QStringList ScriptedDialogs::messageTexts() const
{
    QStringList texts;
    for (const Message &m : messages)
        texts << m.text;
    return texts;
}

} // namespace mason
