#include "sprite_editor/core/dialogs.h"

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

} // namespace spritemason
