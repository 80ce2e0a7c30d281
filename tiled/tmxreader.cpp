// The XML forms: maps (.tmx) and tilesets (.tsx).
#include "tiled/layerdata.h"
#include "tiled/tiledparts.h"

#include <QXmlStreamReader>

#include <limits>

namespace tiled::parts {

namespace {

class TmxReader {
public:
    TmxReader(const QByteArray &bytes, const QString &path, const Limits &limits, QString *error)
        : m_xml(bytes), m_path(path), m_limits(limits), m_error(error)
    {}

    std::optional<Map> readMap(Context &context)
    {
        if (!m_xml.readNextStartElement() || m_xml.name() != QLatin1String("map")) {
            if (!checkXml())
                return std::nullopt;
            return failed(QStringLiteral("the file is no Tiled map (no <map> element)"));
        }
        Map map;
        const QXmlStreamAttributes attributes = m_xml.attributes();
        const QString orientation = attributes.value(QLatin1String("orientation")).toString();
        if (orientation != QLatin1String("orthogonal"))
            return failed(QStringLiteral("%1 maps are not supported, only orthogonal ones")
                              .arg(orientation.isEmpty() ? QStringLiteral("unoriented") : orientation));
        if (attributes.value(QLatin1String("infinite")) == QLatin1String("1"))
            return failed(QStringLiteral("infinite maps are not supported"));
        if (!number(attributes, "width", "the map's width", 1, &map.width)
            || !number(attributes, "height", "the map's height", 1, &map.height)
            || !number(attributes, "tilewidth", "the map's tile width", 1, &map.tileWidth)
            || !number(attributes, "tileheight", "the map's tile height", 1, &map.tileHeight))
            return std::nullopt;
        if (!checkMapSize(map, m_limits, m_error))
            return std::nullopt;
        while (m_xml.readNextStartElement()) {
            const auto name = m_xml.name();
            if (name == QLatin1String("properties")) {
                if (!readProperties(map.properties))
                    return std::nullopt;
            } else if (name == QLatin1String("tileset")) {
                if (!readMapTileset(context, map))
                    return std::nullopt;
            } else if (!readLayerElement(map)) {
                return std::nullopt;
            }
        }
        if (!checkXml())
            return std::nullopt;
        return map;
    }

    std::optional<Tileset> readTilesetDocument()
    {
        if (!m_xml.readNextStartElement() || m_xml.name() != QLatin1String("tileset")) {
            if (!checkXml())
                return std::nullopt;
            return failed(QStringLiteral("the file is no Tiled tileset (no <tileset> element)"));
        }
        Tileset tileset;
        if (!readTilesetBody(m_path, tileset) || !checkXml())
            return std::nullopt;
        return tileset;
    }

private:
    std::nullopt_t failed(const QString &message)
    {
        fail(m_error, message);
        return std::nullopt;
    }

    bool checkXml(QString *error = nullptr)
    {
        if (!m_xml.hasError())
            return true;
        fail(error ? error : m_error,
             QStringLiteral("malformed XML at line %1, column %2: %3")
                 .arg(m_xml.lineNumber())
                 .arg(m_xml.columnNumber())
                 .arg(m_xml.errorString()));
        return false;
    }

    // A whole-number attribute from `least` on; absent is an error unless
    // `fallback` is given.
    bool number(const QXmlStreamAttributes &attributes, const char *key, const char *what, int least, int *out,
                std::optional<int> fallback = std::nullopt)
    {
        const auto text = attributes.value(QLatin1String(key));
        if (text.isNull()) {
            if (fallback) {
                *out = *fallback;
                return true;
            }
            return fail(m_error, QStringLiteral("%1 is missing").arg(QLatin1String(what)));
        }
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok || value < least)
            return fail(m_error,
                        QStringLiteral("%1 \"%2\" is not a whole number from %3 on")
                            .arg(QLatin1String(what), text.left(20).toString())
                            .arg(least));
        *out = value;
        return true;
    }

    bool readProperties(QMap<QString, QString> &properties)
    {
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != QLatin1String("property")) {
                m_xml.skipCurrentElement();
                continue;
            }
            const QXmlStreamAttributes attributes = m_xml.attributes();
            const QString name = attributes.value(QLatin1String("name")).toString();
            QString value;
            if (attributes.hasAttribute(QLatin1String("value"))) {
                value = attributes.value(QLatin1String("value")).toString();
                m_xml.skipCurrentElement();
            } else {
                // A multi-line string is the element's text.
                value = m_xml.readElementText(QXmlStreamReader::SkipChildElements);
            }
            if (!name.isEmpty())
                properties.insert(name, value);
        }
        return checkXml();
    }

    bool readMapTileset(Context &context, Map &map)
    {
        const QXmlStreamAttributes attributes = m_xml.attributes();
        bool ok = false;
        const uint firstGid = attributes.value(QLatin1String("firstgid")).toUInt(&ok);
        if (!ok)
            return fail(m_error, QStringLiteral("a tileset has no first GID"));
        const QString source = attributes.value(QLatin1String("source")).toString();
        Tileset tileset;
        if (!source.isEmpty()) {
            m_xml.skipCurrentElement();
            std::optional<Tileset> external = loadExternalTileset(context, m_path, source, map, m_error);
            if (!external)
                return false;
            tileset = std::move(*external);
        } else if (!readTilesetBody(m_path, tileset)) {
            return false;
        }
        tileset.firstGid = firstGid;
        map.tilesets.push_back(std::move(tileset));
        return true;
    }

    // The attributes and children of a <tileset>, its image resolved
    // against `file`.
    bool readTilesetBody(const QString &file, Tileset &tileset)
    {
        const QXmlStreamAttributes attributes = m_xml.attributes();
        tileset.name = attributes.value(QLatin1String("name")).toString();
        if (!number(attributes, "tilewidth", "the tileset's tile width", 1, &tileset.tileWidth)
            || !number(attributes, "tileheight", "the tileset's tile height", 1, &tileset.tileHeight)
            || !number(attributes, "spacing", "the tileset's spacing", 0, &tileset.spacing, 0)
            || !number(attributes, "margin", "the tileset's margin", 0, &tileset.margin, 0)
            || !number(attributes, "tilecount", "the tileset's tile count", 0, &tileset.tileCount, 0)
            || !number(attributes, "columns", "the tileset's columns", 0, &tileset.columns, 0))
            return false;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != QLatin1String("image")) {
                m_xml.skipCurrentElement();
                continue;
            }
            const QXmlStreamAttributes image = m_xml.attributes();
            const QString source = image.value(QLatin1String("source")).toString();
            if (!source.isEmpty())
                tileset.image = resolveAgainst(file, source);
            if (image.hasAttribute(QLatin1String("trans"))) {
                tileset.transparentColour = parseColour(image.value(QLatin1String("trans")).toString());
                if (!tileset.transparentColour)
                    return fail(
                        m_error,
                        QStringLiteral("tileset \"%1\" has a transparent colour that is no colour").arg(tileset.name));
            }
            if (!number(image, "width", "the tileset's image width", 0, &tileset.imageWidth, 0)
                || !number(image, "height", "the tileset's image height", 0, &tileset.imageHeight, 0))
                return false;
            m_xml.skipCurrentElement();
        }
        if (!checkXml())
            return false;
        return checkTileset(tileset, m_limits, m_error);
    }

    // A child of the map or of a group: a tile layer, a group of layers, an
    // object layer or an image layer; anything else is skipped.
    bool readLayerElement(Map &map)
    {
        const auto name = m_xml.name();
        const QString layerName = m_xml.attributes().value(QLatin1String("name")).toString();
        if (name == QLatin1String("layer"))
            return readLayer(map, layerName);
        if (name == QLatin1String("group")) {
            // Groups nest; a file nested deeper than any map needs is refused
            // before it can exhaust the stack.
            if (++m_depth > MaxGroupDepth)
                return fail(m_error, QStringLiteral("groups nest deeper than %1 levels").arg(MaxGroupDepth));
            while (m_xml.readNextStartElement()) {
                if (!readLayerElement(map))
                    return false;
            }
            --m_depth;
            return checkXml();
        }
        if (name == QLatin1String("imagelayer")) {
            map.unsupported.append(QStringLiteral("image layer \"%1\"").arg(layerName));
        } else if (name == QLatin1String("objectgroup")) {
            bool tileObjects = false;
            while (m_xml.readNextStartElement()) {
                if (m_xml.name() == QLatin1String("object") && m_xml.attributes().hasAttribute(QLatin1String("gid")))
                    tileObjects = true;
                m_xml.skipCurrentElement();
            }
            if (tileObjects)
                map.unsupported.append(QStringLiteral("tile objects in object layer \"%1\"").arg(layerName));
            return checkXml();
        }
        m_xml.skipCurrentElement();
        return checkXml();
    }

    bool readLayer(Map &map, const QString &name)
    {
        Layer layer;
        layer.name = name;
        const QXmlStreamAttributes attributes = m_xml.attributes();
        if (!number(attributes, "width", "the layer's width", 1, &layer.width)
            || !number(attributes, "height", "the layer's height", 1, &layer.height))
            return false;
        if (!checkLayerSize(map, name, layer.width, layer.height, m_error))
            return false;
        const qint64 cells = qint64(layer.width) * layer.height;
        bool haveData = false;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != QLatin1String("data")) {
                m_xml.skipCurrentElement();
                continue;
            }
            if (haveData)
                return fail(m_error, QStringLiteral("layer \"%1\" has two <data> elements").arg(name));
            haveData = true;
            QString reason;
            if (!readData(cells, layer.cells, &reason))
                return fail(m_error, QStringLiteral("layer \"%1\": %2").arg(name, reason));
        }
        if (!checkXml())
            return false;
        if (!haveData)
            return fail(m_error, QStringLiteral("layer \"%1\" has no data").arg(name));
        map.layers.push_back(std::move(layer));
        return true;
    }

    // A <data> element: text in an encoding, or a <tile> element a cell.
    bool readData(qint64 cells, std::vector<std::uint32_t> &out, QString *error)
    {
        const QXmlStreamAttributes attributes = m_xml.attributes();
        const QString encoding = attributes.value(QLatin1String("encoding")).toString();
        const std::optional<DataCompression> compression
            = parseCompression(attributes.value(QLatin1String("compression")).toString());
        if (!compression)
            return fail(error,
                        QStringLiteral("the compression \"%1\" is not supported")
                            .arg(attributes.value(QLatin1String("compression")).left(20).toString()));
        if (!encoding.isEmpty() && encoding != QLatin1String("csv") && encoding != QLatin1String("base64"))
            return fail(error, QStringLiteral("the encoding \"%1\" is not supported").arg(encoding.left(20)));
        QByteArray text;
        std::vector<std::uint32_t> tiles;
        while (!m_xml.atEnd()) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token == QXmlStreamReader::EndElement)
                break;
            if (token == QXmlStreamReader::Characters) {
                text += m_xml.text().toUtf8();
            } else if (token == QXmlStreamReader::StartElement) {
                if (m_xml.name() == QLatin1String("chunk"))
                    return fail(error, QStringLiteral("layer data in chunks (an infinite map) is not supported"));
                if (m_xml.name() != QLatin1String("tile") || !encoding.isEmpty()) {
                    m_xml.skipCurrentElement();
                    continue;
                }
                if (static_cast<qint64>(tiles.size()) == cells)
                    return fail(error, QStringLiteral("the layer's data holds more than its %1 cells").arg(cells));
                const auto gid = m_xml.attributes().value(QLatin1String("gid"));
                bool ok = true;
                tiles.push_back(gid.isNull() ? 0 : gid.toUInt(&ok));
                if (!ok)
                    return fail(
                        error,
                        QStringLiteral("a <tile> holds the GID \"%1\", not a number").arg(gid.left(20).toString()));
                m_xml.skipCurrentElement();
            }
        }
        if (!checkXml(error))
            return false;
        if (encoding.isEmpty()) {
            if (static_cast<qint64>(tiles.size()) != cells)
                return fail(error,
                            QStringLiteral("the layer's data holds %1 of its %2 cells").arg(tiles.size()).arg(cells));
            out = std::move(tiles);
            return true;
        }
        std::optional<std::vector<std::uint32_t>> decoded
            = decodeLayerData(text, encoding == QLatin1String("csv") ? DataEncoding::Csv : DataEncoding::Base64,
                              *compression, cells, error);
        if (!decoded)
            return false;
        out = std::move(*decoded);
        return true;
    }

    static constexpr int MaxGroupDepth = 64;

    QXmlStreamReader m_xml;
    QString m_path;
    int m_depth = 0;
    const Limits &m_limits;
    QString *m_error;
};

} // namespace

std::optional<Map> parseTmx(const QByteArray &bytes, const QString &path, Context &context, QString *error)
{
    return TmxReader(bytes, path, context.limits, error).readMap(context);
}

std::optional<Tileset> parseTsx(const QByteArray &bytes, const QString &path, const Limits &limits, QString *error)
{
    return TmxReader(bytes, path, limits, error).readTilesetDocument();
}

} // namespace tiled::parts
