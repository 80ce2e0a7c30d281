#include "map_editor/core/cexport.h"

#include "common/savefile.h"

#include <algorithm>

namespace tilemason {

namespace {

QByteArray spaced(int value)
{
    return ' ' + QByteArray::number(value) + ' ';
}

} // namespace

QString exportBaseName(const QString &mapName)
{
    if (mapName.size() >= 4 && mapName.right(4).compare(QLatin1String(".map"), Qt::CaseInsensitive) == 0)
        return mapName.left(mapName.size() - 4);
    return mapName;
}

QString exportFileBaseName(const QString &mapName)
{
    const QString base = exportBaseName(mapName);
    const qsizetype slash = std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
    const QString last = base.mid(slash + 1);
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..") || last.contains(QChar(0)))
        return QString();
    return last;
}

QByteArray cEntry(Integer tile)
{
    const QByteArray hex = QByteArray::number(static_cast<quint16>(tile), 16).toUpper();
    return (tile < 16 ? QByteArray("0x0") : QByteArray("0x")) + hex;
}

QByteArray formatCExport(const MapDefines &state)
{
    const QByteArray crlf("\r\n");
    const int columns = state.grid.columns();
    const int rows = state.grid.rows();
    QByteArray out;
    out.reserve(64 + columns * rows * 6);
    out += "const u8 " + exportBaseName(state.MapName).toUtf8() + '[' + spaced(state.MaxX() + 1) + '*'
        + spaced(state.MaxY() + 1) + "] = {" + crlf;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            out += cEntry(state.grid(x, y).Tile);
            out += ',';
        }
        out += crlf;
    }
    out += crlf;
    out += "};" + crlf;
    return out;
}

bool saveCExport(const QString &path, const MapDefines &state, QString *error)
{
    return mason::saveBytes(path, formatCExport(state), error);
}

} // namespace tilemason
