/*
 * Converts filter strings of alternating description and pattern, split by '|', into Qt name
 * filters, and adds a default extension to a path that has none.
 */
#include "dialogs.h"

#include <QFileInfo>

namespace tilemason {

QStringList NameFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    // A trailing description without a pattern is dropped. "BMP|*.bmp;*.dib" gives "BMP (*.bmp
    // *.dib)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString &description = parts[i];
        const QString pattern = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (description.contains(QLatin1Char('(')))
            result << description;
        else
            result << description + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
    return result;
}

QString WithDefaultExtension(const QString &path, const QString &extension)
{
    if (path.isEmpty() || extension.isEmpty())
        return path;
    // Only the file name is checked, so a dot in a directory name does not count.
    if (QFileInfo(path).fileName().contains(QLatin1Char('.')))
        return path;
    return path + QLatin1Char('.') + extension;
}

} // namespace tilemason
