/*
 * Builds the shared "File Error" warning box and the refusal shown when all 128 sprites are
 * defined, and attaches that refusal to a project so its table-full case reaches the user through
 * the given dialogs.
 */
#include "sprite_editor/core/dialogs.h"

#include "sprite_editor/core/spriteproject.h"

namespace spritemason {

Message fileErrorMessage(const QString &text)
{
    Message message;
    message.text = text;
    message.title = QStringLiteral("File Error");
    message.icon = MessageIcon::Warning;
    message.modality = MessageModality::Application;
    return message;
}

Message tableFullMessage()
{
    Message refusal;
    refusal.text = QStringLiteral(
        "you can only have 128 defined sprites\r\nyou will be returned to select mode\r\n"
        "where you can delete a unused sprite\r\nif you want to create a different one.");
    refusal.title = QStringLiteral("Unable to create sprite");
    refusal.icon = MessageIcon::Exclamation;
    return refusal;
}

void setRefusalDialogs(SpriteProject &project, Dialogs *dialogs)
{
    // A null dialogs clears any handler set earlier.
    if (!dialogs) {
        project.setTableFullHandler({});
        return;
    }
    // The handler keeps the raw pointer, so the dialogs must outlive the project's use of it.
    project.setTableFullHandler([dialogs] { dialogs->message(tableFullMessage()); });
}

} // namespace spritemason
