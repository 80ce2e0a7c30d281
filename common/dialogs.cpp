/*
 * Builds the editors' shared save-changes question and prepares file dialog input: filter lines in
 * the dialog's form, and a chosen path with a default extension.
 */
#include "common/dialogs.h"

#include <QFileInfo>

namespace mason {

Message saveChangesMessage(const QString &name, const QString &title)
{
    Message message;
    message.text = QStringLiteral("Save changes to %1?").arg(name);
    message.title = title;
    message.icon = MessageIcon::Warning;
    message.buttons = MessageButtons::SaveDiscardCancel;
    return message;
}

QStringList nameFilters(const std::vector<FileFilter> &filters)
{
    QStringList result;
    for (const FileFilter &filter : filters) {
        // The dialog reads the patterns from the brackets, so the stored
        // patterns win over those written in the description ("*.*").
        QString description = filter.description;
        // Only a bracket after the first character is cut: "Map files (*.*)" with {"*.map"}
        // becomes "Map files (*.map)", while a description starting with "(" stays whole.
        const qsizetype open = description.lastIndexOf(u'(');
        if (open > 0)
            description = description.left(open).trimmed();
        result << description + QStringLiteral(" (") + filter.patterns.join(u' ') + u')';
    }
    return result;
}

QString withDefaultExtension(const QString &path, const QString &extension)
{
    if (path.isEmpty() || extension.isEmpty())
        return path;
    // Only the last path part is checked, so "a.dir/map" gains ".map" but "map.old" stays as it
    // is.
    if (QFileInfo(path).fileName().contains(u'.'))
        return path;
    return path + u'.' + extension;
}

} // namespace mason
