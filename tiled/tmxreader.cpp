// The XML forms: maps (.tmx) and tilesets (.tsx).
#include "common/text.h"
#include "tiled/filetext.h"
#include "tiled/layerdata.h"
#include "tiled/tiledparts.h"
#include "tiled/xmldocument.h"

namespace tiled::parts {

using mason::concat;
using mason::fail;

namespace {

// Holds one parsed XML document and sends every failure to one error pointer. Each read method
// reports its fault and then returns false or nullopt, so a caller only has to pass that result
// back.
class TmxReader {
public:
    // The XML is parsed here, capped at limits.maxFileBytes. `limits` is held by reference, so it
    // must outlive the reader; both entry points below use the reader within a single expression.
    TmxReader(mason::ByteView bytes, const std::string &path, const Limits &limits, mason::Error *error)
        : m_xml(bytes, limits.maxFileBytes), m_path(path), m_limits(limits), m_error(error)
    {}

    // The root, orientation, infinite flag and the four required sizes are checked before any
    // child is read. Children are then read in document order, so tilesets and layers keep the
    // order the file gives them.
    std::optional<Map> readMap(Context &context)
    {
        const pugi::xml_node root = m_xml.root();
        if (!root || std::string_view(root.name()) != "map") {
            // The parser's fault is reported only when there is no root and a fault text exists. A
            // document whose root is another element gets the "no <map>" message instead.
            if (!root && !m_xml.fault().empty())
                return failed(m_xml.fault());
            return failed("the file is no Tiled map (no <map> element)");
        }
        Map map;
        const std::string_view orientation = root.attribute("orientation").value();
        // An absent orientation has an empty value, which the message names "unoriented".
        if (orientation != "orthogonal")
            return failed(concat(orientation.empty() ? std::string_view("unoriented") : orientation,
                                 " maps are not supported, only orthogonal ones"));
        // Only the exact value "1" marks a map as infinite; any other value reads as finite.
        if (std::string_view(root.attribute("infinite").value()) == "1")
            return failed("infinite maps are not supported");
        // The chain stops at the first bad attribute, which `number` has already reported.
        if (!number(root, "width", "the map's width", 1, &map.width)
            || !number(root, "height", "the map's height", 1, &map.height)
            || !number(root, "tilewidth", "the map's tile width", 1, &map.tileWidth)
            || !number(root, "tileheight", "the map's tile height", 1, &map.tileHeight))
            return std::nullopt;
        // The map's size is checked against the limits before any tileset or layer is read.
        if (!checkMapSize(map, m_limits, m_error))
            return std::nullopt;
        for (const pugi::xml_node child : root.children()) {
            if (child.type() != pugi::node_element)
                continue;
            const std::string_view name = child.name();
            if (name == "properties") {
                if (!readProperties(child, map.properties))
                    return std::nullopt;
            } else if (name == "tileset") {
                if (!readMapTileset(child, context, map))
                    return std::nullopt;
            } else if (!readLayerElement(child, map)) {
                return std::nullopt;
            }
        }
        // Runs after the children, so a document cut off inside the root is reported only when
        // nothing earlier failed.
        if (!checkXml(root))
            return std::nullopt;
        return map;
    }

    std::optional<Tileset> readTilesetDocument()
    {
        const pugi::xml_node root = m_xml.root();
        if (!root || std::string_view(root.name()) != "tileset") {
            if (!root && !m_xml.fault().empty())
                return failed(m_xml.fault());
            return failed("the file is no Tiled tileset (no <tileset> element)");
        }
        Tileset tileset;
        // The tileset file's own path is the base for resolving its image source.
        if (!readTilesetBody(root, m_path, tileset))
            return std::nullopt;
        return tileset;
    }

private:
    // Returns nullopt_t, so a method returning any std::optional can write `return failed(...)`.
    std::nullopt_t failed(std::string message)
    {
        fail(m_error, std::move(message));
        return std::nullopt;
    }

    // The document breaks off inside `element`: after its children comes
    // the fault, reported to `error` (the reader's own when not given).
    bool checkXml(pugi::xml_node element, mason::Error *error = nullptr)
    {
        // There is nothing to report unless the document broke off inside this element.
        if (!m_xml.cut(element))
            return true;
        // Passes on what `fail` returns, which the bool readers return as their failure.
        return fail(error ? error : m_error, m_xml.fault());
    }

    // A whole-number attribute from `least` on; absent is an error unless
    // `fallback` is given.
    bool number(pugi::xml_node element, const char *key, const char *what, int least, int *out,
                std::optional<int> fallback = std::nullopt)
    {
        const pugi::xml_attribute attribute = element.attribute(key);
        if (!attribute) {
            // The fallback is used only when the attribute is absent, not when it is present but
            // unreadable.
            if (fallback) {
                *out = *fallback;
                return true;
            }
            return fail(m_error, concat(what, " is missing"));
        }
        const std::optional<int> value = text::parseInt(attribute.value());
        // For example, with least 1, width="0" parses to 0, which is below 1, so the message
        // reads: the map's width "0" is not a whole number from 1 on. The quoted value is cut to
        // 20 UTF-16 units.
        if (!value || *value < least)
            return fail(m_error,
                        concat(what, " \"", text::leftUtf16(attribute.value(), 20), "\" is not a whole number from ",
                               least, " on"));
        *out = *value;
        return true;
    }

    bool readProperties(pugi::xml_node element, Properties &properties)
    {
        // Only <property> elements count. A property without a name is dropped, and
        // insert_or_assign makes a repeated name keep its last value.
        for (const pugi::xml_node property : element.children()) {
            if (property.type() != pugi::node_element || std::string_view(property.name()) != "property")
                continue;
            const std::string name = property.attribute("name").value();
            // A multi-line string is the element's text.
            const pugi::xml_attribute value = property.attribute("value");
            // The value attribute wins whenever it is present, even if it is empty.
            std::string content = value ? std::string(value.value()) : XmlDocument::text(property);
            if (!name.empty())
                properties.insert_or_assign(name, std::move(content));
        }
        return checkXml(element);
    }

    bool readMapTileset(pugi::xml_node element, Context &context, Map &map)
    {
        const std::optional<std::uint32_t> firstGid = text::parseUInt(element.attribute("firstgid").value());
        if (!firstGid)
            return fail(m_error, "a tileset has no first GID");
        const std::string source = element.attribute("source").value();
        Tileset tileset;
        if (!source.empty()) {
            // The external tileset's source is taken relative to this map's path. On failure
            // loadExternalTileset has already reported to m_error.
            std::optional<Tileset> external = loadExternalTileset(context, m_path, source, map, m_error);
            if (!external)
                return false;
            tileset = std::move(*external);
        } else if (!readTilesetBody(element, m_path, tileset)) {
            return false;
        }
        // Set after the tileset is read, so the GID the map declares overrides anything the
        // tileset itself set.
        tileset.firstGid = *firstGid;
        map.tilesets.push_back(std::move(tileset));
        return true;
    }

    // The attributes and children of a <tileset>, its image resolved
    // against `file`.
    bool readTilesetBody(pugi::xml_node element, const std::string &file, Tileset &tileset)
    {
        tileset.name = element.attribute("name").value();
        // Tile width and height are required and must be 1 or more. Spacing, margin, tile count
        // and columns default to 0 when absent and must not be negative.
        if (!number(element, "tilewidth", "the tileset's tile width", 1, &tileset.tileWidth)
            || !number(element, "tileheight", "the tileset's tile height", 1, &tileset.tileHeight)
            || !number(element, "spacing", "the tileset's spacing", 0, &tileset.spacing, 0)
            || !number(element, "margin", "the tileset's margin", 0, &tileset.margin, 0)
            || !number(element, "tilecount", "the tileset's tile count", 0, &tileset.tileCount, 0)
            || !number(element, "columns", "the tileset's columns", 0, &tileset.columns, 0))
            return false;
        // Every <image> child is read in turn, so when there are several, the last one's values
        // stand.
        for (const pugi::xml_node image : element.children()) {
            if (image.type() != pugi::node_element || std::string_view(image.name()) != "image")
                continue;
            const std::string_view source = image.attribute("source").value();
            // An empty or absent source leaves tileset.image unchanged.
            if (!source.empty())
                tileset.image = text::resolveAgainst(file, source);
            // trans is optional, but when present it must parse as a colour or the whole tileset
            // fails.
            if (const pugi::xml_attribute trans = image.attribute("trans")) {
                tileset.transparentColour = text::parseColour(trans.value());
                if (!tileset.transparentColour)
                    return fail(m_error,
                                concat("tileset \"", tileset.name, "\" has a transparent colour that is no colour"));
            }
            if (!number(image, "width", "the tileset's image width", 0, &tileset.imageWidth, 0)
                || !number(image, "height", "the tileset's image height", 0, &tileset.imageHeight, 0))
                return false;
        }
        // Truncation is ruled out before checkTileset validates the finished values against the
        // limits.
        if (!checkXml(element))
            return false;
        return checkTileset(tileset, m_limits, m_error);
    }

    // A child of the map or of a group: a tile layer, a group of layers, an
    // object layer or an image layer; anything else is skipped.
    bool readLayerElement(pugi::xml_node element, Map &map)
    {
        const std::string_view name = element.name();
        const std::string layerName = element.attribute("name").value();
        if (name == "layer")
            return readLayer(element, map, layerName);
        // m_depth counts nesting across the recursive calls. The first group raises it to 1, and
        // the 65th nested group raises it to 65, which is above 64, so that group fails.
        if (name == "group") {
            // Groups nest; a file nested deeper than any map needs is refused
            // before it can exhaust the stack.
            if (++m_depth > MaxGroupDepth)
                return fail(m_error, concat("groups nest deeper than ", MaxGroupDepth, " levels"));
            // Each element child recurses, so layers inside groups are flattened into map.layers
            // in document order.
            for (const pugi::xml_node child : element.children()) {
                if (child.type() == pugi::node_element && !readLayerElement(child, map))
                    return false;
            }
            // Lowered before the group's own truncation check, so the following siblings see the
            // outer depth.
            --m_depth;
            return checkXml(element);
        }
        // Image layers, and object layers holding tile objects, are not read. They are only named
        // in map.unsupported, and the map still loads.
        if (name == "imagelayer") {
            map.unsupported.push_back(concat("image layer \"", layerName, "\""));
        } else if (name == "objectgroup") {
            bool tileObjects = false;
            for (const pugi::xml_node child : element.children()) {
                // An object counts as a tile object when it has a gid attribute, whatever that
                // attribute's value.
                if (child.type() == pugi::node_element && std::string_view(child.name()) == "object"
                    && child.attribute("gid"))
                    tileObjects = true;
            }
            if (tileObjects)
                map.unsupported.push_back(concat("tile objects in object layer \"", layerName, "\""));
        }
        return checkXml(element);
    }

    bool readLayer(pugi::xml_node element, Map &map, const std::string &name)
    {
        Layer layer;
        layer.name = name;
        if (!number(element, "width", "the layer's width", 1, &layer.width)
            || !number(element, "height", "the layer's height", 1, &layer.height))
            return false;
        // The layer's size is checked against the map before the cell count is derived from it.
        if (!checkLayerSize(map, name, layer.width, layer.height, m_error))
            return false;
        // The product is taken in 64 bits so that int multiplication cannot overflow. A 100 by 50
        // layer expects 5000 cells.
        const std::int64_t cells = std::int64_t(layer.width) * layer.height;
        bool haveData = false;
        for (const pugi::xml_node data : element.children()) {
            if (data.type() != pugi::node_element || std::string_view(data.name()) != "data")
                continue;
            // A second <data> element is refused rather than allowed to replace the first.
            if (haveData)
                return fail(m_error, concat("layer \"", name, "\" has two <data> elements"));
            haveData = true;
            mason::Error reason;
            // readData reports to a local error, so its message can be prefixed with the layer's
            // name.
            if (!readData(data, cells, layer.cells, &reason))
                return fail(m_error, concat("layer \"", name, "\": ", reason));
        }
        if (!checkXml(element))
            return false;
        // Checked after the loop, so a missing <data> is reported only once truncation is ruled
        // out.
        if (!haveData)
            return fail(m_error, concat("layer \"", name, "\" has no data"));
        map.layers.push_back(std::move(layer));
        return true;
    }

    // A <data> element: text in an encoding, or a <tile> element a cell.
    bool readData(pugi::xml_node element, std::int64_t cells, std::vector<std::uint32_t> &out, mason::Error *error)
    {
        const std::string_view encoding = element.attribute("encoding").value();
        const std::string_view compressionName = element.attribute("compression").value();
        // An unknown compression name fails before the content is read.
        const std::optional<DataCompression> compression = parseCompression(compressionName);
        if (!compression)
            return fail(error,
                        concat("the compression \"", text::leftUtf16(compressionName, 20), "\" is not supported"));
        // An empty encoding selects the form in which each <tile> element is one cell.
        if (!encoding.empty() && encoding != "csv" && encoding != "base64")
            return fail(error, concat("the encoding \"", text::leftUtf16(encoding, 20), "\" is not supported"));
        std::string text;
        std::vector<std::uint32_t> tiles;
        for (const pugi::xml_node child : element.children()) {
            // Text and CDATA pieces are joined, so encoded data split across several nodes decodes
            // as one string.
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                text += child.value();
                continue;
            }
            if (child.type() != pugi::node_element)
                continue;
            const std::string_view name = child.name();
            if (name == "chunk")
                return fail(error, "layer data in chunks (an infinite map) is not supported");
            // <tile> elements count only in the unencoded form; when an encoding is set they are
            // skipped.
            if (name != "tile" || !encoding.empty())
                continue;
            // Checked before pushing, so at most `cells` tiles are kept. With 4 cells, a fifth
            // <tile> fails here.
            if (static_cast<std::int64_t>(tiles.size()) == cells)
                return fail(error, concat("the layer's data holds more than its ", cells, " cells"));
            const pugi::xml_attribute gid = child.attribute("gid");
            // A <tile> without gid is an empty cell with the value 0.
            const std::optional<std::uint32_t> value = gid ? text::parseUInt(gid.value()) : std::uint32_t(0);
            if (!value)
                return fail(error,
                            concat("a <tile> holds the GID \"", text::leftUtf16(gid.value(), 20), "\", not a number"));
            tiles.push_back(*value);
        }
        if (!checkXml(element, error))
            return false;
        if (encoding.empty()) {
            // The unencoded form must fill every cell exactly. With 4 cells and 3 tiles, the
            // message reads "holds 3 of its 4 cells".
            if (static_cast<std::int64_t>(tiles.size()) != cells)
                return fail(error, concat("the layer's data holds ", tiles.size(), " of its ", cells, " cells"));
            out = std::move(tiles);
            return true;
        }
        // The joined text and the expected cell count go to decodeLayerData, which reports its own
        // failures to `error`.
        std::optional<std::vector<std::uint32_t>> decoded = decodeLayerData(
            text, encoding == "csv" ? DataEncoding::Csv : DataEncoding::Base64, *compression, cells, error);
        if (!decoded)
            return false;
        out = std::move(*decoded);
        return true;
    }

    static constexpr int MaxGroupDepth = 64;

    // Declared first, so the document is parsed before the other members are set.
    XmlDocument m_xml;
    std::string m_path;
    // The current nesting of groups, raised and lowered by readLayerElement.
    int m_depth = 0;
    const Limits &m_limits;
    mason::Error *m_error;
};

} // namespace

// The context supplies the limits and is also passed on for loading external tilesets.
std::optional<Map> parseTmx(mason::ByteView bytes, const std::string &path, Context &context, mason::Error *error)
{
    return TmxReader(bytes, path, context.limits, error).readMap(context);
}

std::optional<Tileset> parseTsx(mason::ByteView bytes, const std::string &path, const Limits &limits,
                                mason::Error *error)
{
    // A tileset document takes its limits directly, because no context is needed to read it.
    return TmxReader(bytes, path, limits, error).readTilesetDocument();
}

} // namespace tiled::parts
