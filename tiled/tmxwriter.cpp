// The XML form of a map, written the way Tiled lays its files out: one
// element a line, each level indented by one space, a layer's CSV one row a
// line.
#include "tiled/filetext.h"
#include "tiled/tiledmap.h"

#include <charconv>
#include <string>
#include <utility>
#include <vector>

namespace tiled {

namespace {

// Whether XML 1.0 can hold the character at all; what it cannot is left out.
bool isXmlChar(char32_t cp)
{
    if (cp < 0x20)
        return cp == 0x9 || cp == 0xA || cp == 0xD;
    return cp != 0xFFFE && cp != 0xFFFF;
}

// Text escaped for an attribute value (in double quotes) or for an
// element's content. Blanks that an attribute would lose to normalization
// are written as references; the content keeps them.
void appendEscaped(std::string &out, std::string_view value, bool attribute)
{
    for (std::size_t i = 0; i < value.size();) {
        const char32_t cp = text::nextCodePoint(value, i);
        switch (cp) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\t': out += attribute ? "&#9;" : "\t"; break;
        case '\n': out += attribute ? "&#10;" : "\n"; break;
        case '\r': out += attribute ? "&#13;" : "\r"; break;
        default:
            if (isXmlChar(cp))
                text::appendUtf8(out, cp);
        }
    }
}

template <class Number> std::string numberText(Number value, int base = 10)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, base).ptr;
    return std::string(digits, end);
}

using Attributes = std::vector<std::pair<std::string_view, std::string>>;

class Writer {
public:
    // An element with its attributes, left open for children; `close` ends
    // it, as an empty element when nothing came between.
    void open(std::string_view name, const Attributes &attributes)
    {
        startTag(name, attributes);
        m_open = true;
        ++m_depth;
    }

    void close(std::string_view name)
    {
        --m_depth;
        if (m_open) {
            m_out += "/>\n";
            m_open = false;
            return;
        }
        indent();
        m_out += "</";
        m_out += name;
        m_out += ">\n";
    }

    // An element without children.
    void empty(std::string_view name, const Attributes &attributes)
    {
        startTag(name, attributes);
        m_out += "/>\n";
    }

    // An element that holds text, its end tag right after the text.
    void textElement(std::string_view name, const Attributes &attributes, std::string_view content)
    {
        startTag(name, attributes);
        m_out += '>';
        appendEscaped(m_out, content, false);
        m_out += "</";
        m_out += name;
        m_out += ">\n";
    }

    std::string take() { return std::move(m_out); }

private:
    void indent() { m_out.append(static_cast<std::size_t>(m_depth), ' '); }

    void startTag(std::string_view name, const Attributes &attributes)
    {
        if (m_open) {
            m_out += ">\n";
            m_open = false;
        }
        indent();
        m_out += '<';
        m_out += name;
        for (const auto &[key, value] : attributes) {
            m_out += ' ';
            m_out += key;
            m_out += "=\"";
            appendEscaped(m_out, value, true);
            m_out += '"';
        }
    }

    std::string m_out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    int m_depth = 0;
    bool m_open = false; // the last start tag is not ended yet
};

} // namespace

std::string formatTmx(const Map &map)
{
    Writer xml;
    xml.open("map",
             {{"version", "1.8"},
              {"orientation", "orthogonal"},
              {"renderorder", "right-down"},
              {"width", numberText(map.width)},
              {"height", numberText(map.height)},
              {"tilewidth", numberText(map.tileWidth)},
              {"tileheight", numberText(map.tileHeight)},
              {"infinite", "0"},
              {"nextlayerid", numberText(map.layers.size() + 1)},
              {"nextobjectid", "1"}});
    if (!map.properties.empty()) {
        xml.open("properties", {});
        for (const auto &[name, value] : map.properties)
            xml.empty("property", {{"name", name}, {"value", value}});
        xml.close("properties");
    }
    for (const Tileset &tileset : map.tilesets) {
        Attributes attributes = {
            {"firstgid", numberText(tileset.firstGid)},
            {"name", tileset.name},
            {"tilewidth", numberText(tileset.tileWidth)},
            {"tileheight", numberText(tileset.tileHeight)},
        };
        if (tileset.spacing)
            attributes.emplace_back("spacing", numberText(tileset.spacing));
        if (tileset.margin)
            attributes.emplace_back("margin", numberText(tileset.margin));
        attributes.emplace_back("tilecount", numberText(tileset.tileCount));
        attributes.emplace_back("columns", numberText(tileset.columns));
        xml.open("tileset", attributes);
        Attributes image = {{"source", tileset.image}};
        if (tileset.transparentColour) {
            // Six hexadecimal digits at least, as Tiled writes a colour.
            std::string hex = numberText(*tileset.transparentColour, 16);
            if (hex.size() < 6)
                hex.insert(0, 6 - hex.size(), '0');
            image.emplace_back("trans", std::move(hex));
        }
        image.emplace_back("width", numberText(tileset.imageWidth));
        image.emplace_back("height", numberText(tileset.imageHeight));
        xml.empty("image", image);
        xml.close("tileset");
    }
    int id = 1;
    for (const Layer &layer : map.layers) {
        xml.open("layer",
                 {{"id", numberText(id++)},
                  {"name", layer.name},
                  {"width", numberText(layer.width)},
                  {"height", numberText(layer.height)}});
        // One line a row, as Tiled writes CSV.
        std::string csv = "\n";
        for (int y = 0; y < layer.height; ++y) {
            for (int x = 0; x < layer.width; ++x) {
                const std::size_t index
                    = static_cast<std::size_t>(y) * static_cast<std::size_t>(layer.width) + static_cast<std::size_t>(x);
                csv += numberText(index < layer.cells.size() ? layer.cells[index] : 0u);
                if (y + 1 < layer.height || x + 1 < layer.width)
                    csv += ',';
            }
            csv += '\n';
        }
        xml.textElement("data", {{"encoding", "csv"}}, csv);
        xml.close("layer");
    }
    xml.close("map");
    return xml.take();
}

} // namespace tiled
