#include "tiled/tiledmap.h"

#include "common/filebytes.h"
#include "tiled/tiledparts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamWriter>

#include <algorithm>
#include <limits>

namespace tiled {

namespace parts {

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

QString resolveAgainst(const QString &file, const QString &relative)
{
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || file.isEmpty())
        return QDir::cleanPath(relative);
    return QDir::cleanPath(QFileInfo(file).dir().filePath(relative));
}

bool checkMapSize(const Map &map, const Limits &limits, QString *error)
{
    if (map.width <= 0 || map.height <= 0)
        return fail(error,
                    QStringLiteral("the map is %1 x %2 cells; both must be at least 1").arg(map.width).arg(map.height));
    if (map.tileWidth <= 0 || map.tileHeight <= 0)
        return fail(error,
                    QStringLiteral("the map's tiles are %1 x %2 pixels; both must be at least 1")
                        .arg(map.tileWidth)
                        .arg(map.tileHeight));
    // Each factor fits an int, so the products fit 64 bits.
    const qint64 width = qint64(map.width) * map.tileWidth;
    const qint64 height = qint64(map.height) * map.tileHeight;
    if (width > limits.maxSide || height > limits.maxSide || width * height > limits.maxPixels)
        return fail(error,
                    QStringLiteral("the map is %1 x %2 cells (%3 x %4 pixels), more than the %5 pixels a side "
                                   "and %6 in all that are taken")
                        .arg(map.width)
                        .arg(map.height)
                        .arg(width)
                        .arg(height)
                        .arg(limits.maxSide)
                        .arg(limits.maxPixels));
    return true;
}

bool checkLayerSize(const Map &map, const QString &name, int width, int height, QString *error)
{
    if (width != map.width || height != map.height)
        return fail(error,
                    QStringLiteral("layer \"%1\" is %2 x %3 cells, the map %4 x %5")
                        .arg(name)
                        .arg(width)
                        .arg(height)
                        .arg(map.width)
                        .arg(map.height));
    return true;
}

bool checkTileset(const Tileset &tileset, const Limits &limits, QString *error)
{
    const QString name = QStringLiteral("tileset \"%1\"").arg(tileset.name);
    if (tileset.tileWidth <= 0 || tileset.tileHeight <= 0 || tileset.tileWidth > limits.maxSide
        || tileset.tileHeight > limits.maxSide)
        return fail(
            error,
            QStringLiteral("%1 has tiles of %2 x %3 pixels").arg(name).arg(tileset.tileWidth).arg(tileset.tileHeight));
    if (tileset.margin < 0 || tileset.spacing < 0 || tileset.margin > limits.maxSide
        || tileset.spacing > limits.maxSide)
        return fail(error,
                    QStringLiteral("%1 has a margin of %2 and a spacing of %3 pixels")
                        .arg(name)
                        .arg(tileset.margin)
                        .arg(tileset.spacing));
    if (tileset.tileCount < 0 || tileset.columns < 0 || tileset.imageWidth < 0 || tileset.imageHeight < 0
        || tileset.imageWidth > limits.maxSide || tileset.imageHeight > limits.maxSide)
        return fail(error, QStringLiteral("%1 declares a size out of range").arg(name));
    return true;
}

std::optional<std::uint32_t> parseColour(QString text)
{
    if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    if (text.size() != 6 && text.size() != 8)
        return std::nullopt;
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return value & 0xFFFFFFu;
}

bool looksLikeXml(const QByteArray &bytes)
{
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return i < bytes.size() && bytes[i] == '<';
}

std::optional<Tileset> loadExternalTileset(Context &context, const QString &mapPath, const QString &source, Map &map,
                                           QString *error)
{
    const QString path = resolveAgainst(mapPath, source);
    const auto known = context.external.constFind(path);
    if (known != context.external.constEnd())
        return *known;
    QString reason;
    const std::optional<QByteArray> bytes = context.load(path, &reason);
    if (!bytes) {
        fail(error, QStringLiteral("cannot read the tileset %1: %2").arg(path, reason));
        return std::nullopt;
    }
    map.files.append(path);
    std::optional<Tileset> tileset = looksLikeXml(*bytes) ? parseTsx(*bytes, path, context.limits, &reason)
                                                          : parseTsj(*bytes, path, context.limits, &reason);
    if (!tileset) {
        fail(error, QStringLiteral("tileset %1: %2").arg(path, reason));
        return std::nullopt;
    }
    tileset->source = path;
    context.external.insert(path, *tileset);
    return tileset;
}

bool finishMap(Map &map, QString *error)
{
    std::stable_sort(map.tilesets.begin(), map.tilesets.end(),
                     [](const Tileset &a, const Tileset &b) { return a.firstGid < b.firstGid; });
    for (const Tileset &tileset : map.tilesets) {
        if (tileset.firstGid == 0 || tileset.firstGid > GidMask)
            return fail(error,
                        QStringLiteral("tileset \"%1\" has the first GID %2, outside 1-%3")
                            .arg(tileset.name)
                            .arg(tileset.firstGid)
                            .arg(GidMask));
    }
    return true;
}

} // namespace parts

std::optional<Map> parseMap(const QByteArray &bytes, const QString &path, const TilesetLoader &load,
                            const Limits &limits, QString *error)
{
    parts::Context context{load, limits, {}};
    std::optional<Map> map = parts::looksLikeXml(bytes) ? parts::parseTmx(bytes, path, context, error)
                                                        : parts::parseTmj(bytes, path, context, error);
    if (map && !parts::finishMap(*map, error))
        return std::nullopt;
    return map;
}

std::optional<Map> loadMap(const QString &path, const Limits &limits, QString *error)
{
    const std::optional<QByteArray> bytes = mason::loadFileBytes(path, limits.maxFileBytes, error);
    if (!bytes)
        return std::nullopt;
    const TilesetLoader load = [&limits](const QString &file, QString *reason) {
        return mason::loadFileBytes(file, limits.maxFileBytes, reason);
    };
    std::optional<Map> map = parseMap(*bytes, path, load, limits, error);
    if (map)
        map->files.prepend(path);
    return map;
}

std::optional<TileRef> findTile(const Map &map, std::uint32_t gid)
{
    const std::uint32_t id = gid & GidMask;
    if (id == 0)
        return std::nullopt;
    for (std::size_t i = map.tilesets.size(); i-- > 0;) {
        const Tileset &tileset = map.tilesets[i];
        if (tileset.firstGid > id)
            continue;
        const std::uint32_t tile = id - tileset.firstGid;
        if (tileset.tileCount > 0 && tile >= static_cast<std::uint32_t>(tileset.tileCount))
            return std::nullopt;
        if (tile > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
            return std::nullopt;
        return TileRef{static_cast<int>(i), static_cast<int>(tile)};
    }
    return std::nullopt;
}

QByteArray formatTmx(const Map &map)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("map"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.8"));
    xml.writeAttribute(QStringLiteral("orientation"), QStringLiteral("orthogonal"));
    xml.writeAttribute(QStringLiteral("renderorder"), QStringLiteral("right-down"));
    xml.writeAttribute(QStringLiteral("width"), QString::number(map.width));
    xml.writeAttribute(QStringLiteral("height"), QString::number(map.height));
    xml.writeAttribute(QStringLiteral("tilewidth"), QString::number(map.tileWidth));
    xml.writeAttribute(QStringLiteral("tileheight"), QString::number(map.tileHeight));
    xml.writeAttribute(QStringLiteral("infinite"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("nextlayerid"), QString::number(map.layers.size() + 1));
    xml.writeAttribute(QStringLiteral("nextobjectid"), QStringLiteral("1"));
    if (!map.properties.isEmpty()) {
        xml.writeStartElement(QStringLiteral("properties"));
        for (auto it = map.properties.constBegin(); it != map.properties.constEnd(); ++it) {
            xml.writeStartElement(QStringLiteral("property"));
            xml.writeAttribute(QStringLiteral("name"), it.key());
            xml.writeAttribute(QStringLiteral("value"), it.value());
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    for (const Tileset &tileset : map.tilesets) {
        xml.writeStartElement(QStringLiteral("tileset"));
        xml.writeAttribute(QStringLiteral("firstgid"), QString::number(tileset.firstGid));
        xml.writeAttribute(QStringLiteral("name"), tileset.name);
        xml.writeAttribute(QStringLiteral("tilewidth"), QString::number(tileset.tileWidth));
        xml.writeAttribute(QStringLiteral("tileheight"), QString::number(tileset.tileHeight));
        if (tileset.spacing)
            xml.writeAttribute(QStringLiteral("spacing"), QString::number(tileset.spacing));
        if (tileset.margin)
            xml.writeAttribute(QStringLiteral("margin"), QString::number(tileset.margin));
        xml.writeAttribute(QStringLiteral("tilecount"), QString::number(tileset.tileCount));
        xml.writeAttribute(QStringLiteral("columns"), QString::number(tileset.columns));
        xml.writeStartElement(QStringLiteral("image"));
        xml.writeAttribute(QStringLiteral("source"), tileset.image);
        if (tileset.transparentColour)
            xml.writeAttribute(QStringLiteral("trans"),
                               QStringLiteral("%1").arg(*tileset.transparentColour, 6, 16, QLatin1Char('0')));
        xml.writeAttribute(QStringLiteral("width"), QString::number(tileset.imageWidth));
        xml.writeAttribute(QStringLiteral("height"), QString::number(tileset.imageHeight));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    int id = 1;
    for (const Layer &layer : map.layers) {
        xml.writeStartElement(QStringLiteral("layer"));
        xml.writeAttribute(QStringLiteral("id"), QString::number(id++));
        xml.writeAttribute(QStringLiteral("name"), layer.name);
        xml.writeAttribute(QStringLiteral("width"), QString::number(layer.width));
        xml.writeAttribute(QStringLiteral("height"), QString::number(layer.height));
        xml.writeStartElement(QStringLiteral("data"));
        xml.writeAttribute(QStringLiteral("encoding"), QStringLiteral("csv"));
        // One line a row, as Tiled writes CSV.
        QString text = QStringLiteral("\n");
        for (int y = 0; y < layer.height; ++y) {
            for (int x = 0; x < layer.width; ++x) {
                text += QString::number(layer.cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(layer.width)
                                                    + static_cast<std::size_t>(x)]);
                if (y + 1 < layer.height || x + 1 < layer.width)
                    text += QLatin1Char(',');
            }
            text += QLatin1Char('\n');
        }
        xml.writeCharacters(text);
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

} // namespace tiled
