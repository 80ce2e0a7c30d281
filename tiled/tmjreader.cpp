// The JSON forms: maps (.tmj, .json) and tilesets (.tsj, .json).
#include "tiled/layerdata.h"
#include "tiled/tiledparts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace tiled::parts {

namespace {

constexpr int MaxJsonGroupDepth = 64;

class TmjReader {
public:
    TmjReader(const QString &path, const Limits &limits, QString *error)
        : m_path(path), m_limits(limits), m_error(error)
    {}

    std::optional<QJsonObject> document(const QByteArray &bytes)
    {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            fail(m_error,
                 QStringLiteral("malformed JSON at byte %1: %2").arg(parseError.offset).arg(parseError.errorString()));
            return std::nullopt;
        }
        if (!document.isObject()) {
            fail(m_error, QStringLiteral("the JSON document is no object"));
            return std::nullopt;
        }
        return document.object();
    }

    std::optional<Map> readMap(const QJsonObject &root, Context &context)
    {
        const QString type = root.value(QLatin1String("type")).toString();
        if (root.contains(QLatin1String("type")) && type != QLatin1String("map"))
            return failed(QStringLiteral("the file is no Tiled map (its type is \"%1\")").arg(type.left(20)));
        const QString orientation = root.value(QLatin1String("orientation")).toString();
        if (orientation != QLatin1String("orthogonal"))
            return failed(QStringLiteral("%1 maps are not supported, only orthogonal ones")
                              .arg(orientation.isEmpty() ? QStringLiteral("unoriented") : orientation));
        if (root.value(QLatin1String("infinite")).toBool())
            return failed(QStringLiteral("infinite maps are not supported"));
        Map map;
        if (!number(root, "width", "the map's width", 1, &map.width)
            || !number(root, "height", "the map's height", 1, &map.height)
            || !number(root, "tilewidth", "the map's tile width", 1, &map.tileWidth)
            || !number(root, "tileheight", "the map's tile height", 1, &map.tileHeight))
            return std::nullopt;
        if (!checkMapSize(map, m_limits, m_error))
            return std::nullopt;
        readProperties(root.value(QLatin1String("properties")), map.properties);
        for (const QJsonValue value : root.value(QLatin1String("tilesets")).toArray()) {
            if (!readMapTileset(value.toObject(), context, map))
                return std::nullopt;
        }
        if (!readLayers(root.value(QLatin1String("layers")).toArray(), map, 0))
            return std::nullopt;
        return map;
    }

    std::optional<Tileset> readTileset(const QJsonObject &object, const QString &file)
    {
        const QString type = object.value(QLatin1String("type")).toString();
        if (object.contains(QLatin1String("type")) && type != QLatin1String("tileset"))
            return failed(QStringLiteral("the file is no Tiled tileset (its type is \"%1\")").arg(type.left(20)));
        Tileset tileset;
        tileset.name = object.value(QLatin1String("name")).toString();
        if (!number(object, "tilewidth", "the tileset's tile width", 1, &tileset.tileWidth)
            || !number(object, "tileheight", "the tileset's tile height", 1, &tileset.tileHeight)
            || !number(object, "spacing", "the tileset's spacing", 0, &tileset.spacing, 0)
            || !number(object, "margin", "the tileset's margin", 0, &tileset.margin, 0)
            || !number(object, "tilecount", "the tileset's tile count", 0, &tileset.tileCount, 0)
            || !number(object, "columns", "the tileset's columns", 0, &tileset.columns, 0)
            || !number(object, "imagewidth", "the tileset's image width", 0, &tileset.imageWidth, 0)
            || !number(object, "imageheight", "the tileset's image height", 0, &tileset.imageHeight, 0))
            return std::nullopt;
        const QString image = object.value(QLatin1String("image")).toString();
        if (!image.isEmpty())
            tileset.image = resolveAgainst(file, image);
        const QJsonValue trans = object.value(QLatin1String("transparentcolor"));
        if (!trans.isUndefined()) {
            tileset.transparentColour = parseColour(trans.toString());
            if (!tileset.transparentColour)
                return failed(
                    QStringLiteral("tileset \"%1\" has a transparent colour that is no colour").arg(tileset.name));
        }
        if (!checkTileset(tileset, m_limits, m_error))
            return std::nullopt;
        return tileset;
    }

private:
    std::nullopt_t failed(const QString &message)
    {
        fail(m_error, message);
        return std::nullopt;
    }

    // A whole number within [least, 2^31) from a JSON number (which may be
    // any double); absent is an error unless `fallback` is given.
    bool number(const QJsonObject &object, const char *key, const char *what, int least, int *out,
                std::optional<int> fallback = std::nullopt)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined() && fallback) {
            *out = *fallback;
            return true;
        }
        const double number = value.toDouble(std::nan(""));
        if (!value.isDouble() || !(number >= least) || number > std::numeric_limits<int>::max()
            || number != std::floor(number))
            return fail(
                m_error,
                QStringLiteral("%1 is missing or not a whole number from %2 on").arg(QLatin1String(what)).arg(least));
        *out = static_cast<int>(number);
        return true;
    }

    static void readProperties(const QJsonValue &value, QMap<QString, QString> &properties)
    {
        if (value.isArray()) {
            for (const QJsonValue item : value.toArray()) {
                const QJsonObject property = item.toObject();
                const QString name = property.value(QLatin1String("name")).toString();
                const QJsonValue content = property.value(QLatin1String("value"));
                if (!name.isEmpty() && !content.isObject() && !content.isArray())
                    properties.insert(name, content.toVariant().toString());
            }
        } else if (value.isObject()) {
            // Files of older versions keep properties as one object.
            const QJsonObject object = value.toObject();
            for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
                if (!it.value().isObject() && !it.value().isArray())
                    properties.insert(it.key(), it.value().toVariant().toString());
            }
        }
    }

    bool readMapTileset(const QJsonObject &object, Context &context, Map &map)
    {
        const double firstGid = object.value(QLatin1String("firstgid")).toDouble(-1);
        if (!(firstGid >= 1) || firstGid > GidMask || firstGid != std::floor(firstGid))
            return fail(m_error, QStringLiteral("a tileset has no first GID from 1 to %1").arg(GidMask));
        const QString source = object.value(QLatin1String("source")).toString();
        std::optional<Tileset> tileset = source.isEmpty() ? readTileset(object, m_path)
                                                          : loadExternalTileset(context, m_path, source, map, m_error);
        if (!tileset)
            return false;
        tileset->firstGid = static_cast<std::uint32_t>(firstGid);
        map.tilesets.push_back(std::move(*tileset));
        return true;
    }

    bool readLayers(const QJsonArray &layers, Map &map, int depth)
    {
        if (depth > MaxJsonGroupDepth)
            return fail(m_error, QStringLiteral("groups nest deeper than %1 levels").arg(MaxJsonGroupDepth));
        for (const QJsonValue value : layers) {
            const QJsonObject layer = value.toObject();
            const QString type = layer.value(QLatin1String("type")).toString();
            const QString name = layer.value(QLatin1String("name")).toString();
            if (type == QLatin1String("tilelayer")) {
                if (!readTileLayer(layer, name, map))
                    return false;
            } else if (type == QLatin1String("group")) {
                if (!readLayers(layer.value(QLatin1String("layers")).toArray(), map, depth + 1))
                    return false;
            } else if (type == QLatin1String("imagelayer")) {
                map.unsupported.append(QStringLiteral("image layer \"%1\"").arg(name));
            } else if (type == QLatin1String("objectgroup")) {
                for (const QJsonValue object : layer.value(QLatin1String("objects")).toArray()) {
                    if (object.toObject().contains(QLatin1String("gid"))) {
                        map.unsupported.append(QStringLiteral("tile objects in object layer \"%1\"").arg(name));
                        break;
                    }
                }
            }
        }
        return true;
    }

    bool readTileLayer(const QJsonObject &object, const QString &name, Map &map)
    {
        if (object.contains(QLatin1String("chunks")))
            return fail(
                m_error,
                QStringLiteral("layer \"%1\": layer data in chunks (an infinite map) is not supported").arg(name));
        Layer layer;
        layer.name = name;
        if (!number(object, "width", "the layer's width", 1, &layer.width)
            || !number(object, "height", "the layer's height", 1, &layer.height))
            return false;
        if (!checkLayerSize(map, name, layer.width, layer.height, m_error))
            return false;
        const qint64 cells = qint64(layer.width) * layer.height;
        const QJsonValue data = object.value(QLatin1String("data"));
        QString reason;
        if (data.isArray()) {
            const QJsonArray array = data.toArray();
            if (array.size() != cells)
                return fail(m_error,
                            QStringLiteral("layer \"%1\": the layer's data holds %2 of its %3 cells")
                                .arg(name)
                                .arg(array.size())
                                .arg(cells));
            layer.cells.reserve(static_cast<std::size_t>(cells));
            for (const QJsonValue cell : array) {
                const double gid = cell.toDouble(-1);
                if (!(gid >= 0) || gid > 4294967295.0 || gid != std::floor(gid))
                    return fail(m_error, QStringLiteral("layer \"%1\": a cell holds no GID").arg(name));
                layer.cells.push_back(static_cast<std::uint32_t>(gid));
            }
        } else if (data.isString()) {
            const QString encoding = object.value(QLatin1String("encoding")).toString();
            if (encoding != QLatin1String("base64"))
                return fail(
                    m_error,
                    QStringLiteral("layer \"%1\": the encoding \"%2\" is not supported").arg(name, encoding.left(20)));
            const QString compressionName = object.value(QLatin1String("compression")).toString();
            const std::optional<DataCompression> compression = parseCompression(compressionName);
            if (!compression)
                return fail(m_error,
                            QStringLiteral("layer \"%1\": the compression \"%2\" is not supported")
                                .arg(name, compressionName.left(20)));
            std::optional<std::vector<std::uint32_t>> decoded
                = decodeLayerData(data.toString().toLatin1(), DataEncoding::Base64, *compression, cells, &reason);
            if (!decoded)
                return fail(m_error, QStringLiteral("layer \"%1\": %2").arg(name, reason));
            layer.cells = std::move(*decoded);
        } else {
            return fail(m_error, QStringLiteral("layer \"%1\" has no data").arg(name));
        }
        map.layers.push_back(std::move(layer));
        return true;
    }

    QString m_path;
    const Limits &m_limits;
    QString *m_error;
};

} // namespace

std::optional<Map> parseTmj(const QByteArray &bytes, const QString &path, Context &context, QString *error)
{
    TmjReader reader(path, context.limits, error);
    const std::optional<QJsonObject> root = reader.document(bytes);
    if (!root)
        return std::nullopt;
    return reader.readMap(*root, context);
}

std::optional<Tileset> parseTsj(const QByteArray &bytes, const QString &path, const Limits &limits, QString *error)
{
    TmjReader reader(path, limits, error);
    const std::optional<QJsonObject> root = reader.document(bytes);
    if (!root)
        return std::nullopt;
    return reader.readTileset(*root, path);
}

} // namespace tiled::parts
