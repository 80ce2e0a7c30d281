/*
 * Answers dialogs from queues, so a run needs no user. Every request is recorded before it is
 * answered, and queued answers are used first in, first out.
 */
#include "scripteddialogs.h"

namespace tilemason {

MessageAnswer ScriptedDialogs::message(const QString &text, const QString &title, MessageIcon icon,
                                       MessageButtons buttons)
{
    messages.push_back({text, title, icon, buttons});
    if (!messageAnswers.empty()) {
        const MessageAnswer answer = messageAnswers.front();
        messageAnswers.pop_front();
        return answer;
    }
    // With no queued answer, a message box answers Yes when Yes is offered and Ok otherwise.
    return (buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoCancel) ? MessageAnswer::Yes
                                                                                        : MessageAnswer::Ok;
}

QString ScriptedDialogs::fileDialog(FileDialogMode mode, const FileDialogSettings &settings)
{
    fileRequests.push_back({mode, settings});
    // An empty queue and a queued nullopt both count as the user cancelling, which is thrown as
    // DialogCancelled.
    if (fileAnswers.empty())
        throw DialogCancelled();
    const std::optional<QString> answer = fileAnswers.front();
    fileAnswers.pop_front();
    if (!answer)
        throw DialogCancelled();
    // The chosen name is passed through WithDefaultExtension with the settings' default extension.
    return WithDefaultExtension(*answer, settings.defaultExtension);
}

QStringList ScriptedDialogs::messageTexts() const
{
    QStringList texts;
    for (const Message &m : messages)
        texts << m.text;
    return texts;
}

} // namespace tilemason
