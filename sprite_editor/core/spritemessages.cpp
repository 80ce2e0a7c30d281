/*
 * Fills a Message for the shared modal interface, leaving buttons at their Ok-only default.
 */
#include "spritemessages.h"

namespace spritemason {

Message FileErrorMessage(const QString &text)
{
    Message message;
    message.text = text;
    message.title = QStringLiteral("File Error");
    message.icon = MessageIcon::Warning;
    message.systemModal = true;
    return message;
}

} // namespace spritemason
