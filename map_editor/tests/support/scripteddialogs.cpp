/*
 * Records each dialog request first and then answers it from the front of that dialog's queue, so
 * a test can check both what was asked and the answer given. An empty queue gives Ok, or Yes for
 * Yes/No boxes, for messages, and Cancel for the file and properties dialogs.
 */
#include "scripteddialogs.h"

namespace tilemason {

namespace {

// The front of an answer queue, or nothing (Cancel) when it is empty.
template <typename T> std::optional<T> takeAnswer(std::deque<std::optional<T>> &answers)
{
    // An empty queue counts as Cancel, so a test that queues nothing never blocks.
    if (answers.empty())
        return std::nullopt;
    const std::optional<T> answer = answers.front();
    answers.pop_front();
    return answer;
}

} // namespace

MessageAnswer ScriptedDialogs::message(const QString &text, const QString &title, MessageIcon icon,
                                       MessageButtons buttons)
{
    messages.push_back({text, title, icon, buttons});
    // Message answers are plain values, not optionals, so the queue is read here without
    // takeAnswer.
    if (!messageAnswers.empty()) {
        const MessageAnswer answer = messageAnswers.front();
        messageAnswers.pop_front();
        return answer;
    }
    // With nothing queued, Yes/No and Yes/No/Cancel boxes get Yes and every other box gets Ok.
    return (buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoCancel) ? MessageAnswer::Yes
                                                                                        : MessageAnswer::Ok;
}

std::optional<QString> ScriptedDialogs::fileDialog(FileDialogMode mode, const FileDialogSettings &settings)
{
    fileRequests.push_back({mode, settings});
    const std::optional<QString> answer = takeAnswer(fileAnswers);
    // A cancelled dialog returns before the default extension is applied, so no name is made up.
    if (!answer)
        return std::nullopt;
    // A chosen name is passed through WithDefaultExtension with the request's defaultExtension, as
    // the real dialog's result would be.
    return WithDefaultExtension(*answer, settings.defaultExtension);
}

std::optional<MapPropertiesAnswer> ScriptedDialogs::mapProperties(const MapPropertiesRequest &request)
{
    propertiesRequests.push_back(request);
    return takeAnswer(propertiesAnswers);
}

QStringList ScriptedDialogs::messageTexts() const
{
    QStringList texts;
    for (const Message &m : messages)
        texts << m.text;
    return texts;
}

} // namespace tilemason
