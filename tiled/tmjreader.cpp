// The JSON forms: maps (.tmj, .json) and tilesets (.tsj, .json).
#include "common/text.h"
#include "tiled/filetext.h"
#include "tiled/layerdata.h"
#include "tiled/tiledparts.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <vector>

namespace tiled::parts {

using mason::concat;
using mason::fail;
using Json = nlohmann::json;

namespace {

// Group layers may nest this deep: readLayers starts at depth 0 and fails only past 64, so a top
// layer list with 64 levels of groups below it still reads.
constexpr int MaxJsonGroupDepth = 64;
// Arrays and objects nest at most this deep in a document: the parser
// keeps its own stack, but a document that deep is no map.
constexpr int MaxJsonNesting = 1024;

// Thrown from the parser's callback to abort a parse that nests too deep; document() catches it
// apart from the library's own exceptions.
struct TooDeep {};

const Json &member(const Json &object, const char *key)
{
    // A shared null value, returned by reference for a non-object or a missing key, so lookups
    // chain without checks and the reference never dangles.
    static const Json missing;
    if (!object.is_object())
        return missing;
    const auto it = object.find(key);
    return it == object.end() ? missing : *it;
}

bool contains(const Json &object, const char *key)
{
    // Unlike member, this tells a key present with a null value from an absent one; number()
    // relies on that to apply its fallback only when the key is absent.
    return object.is_object() && object.contains(key);
}

// A string value's text; "" for any other value.
std::string stringOf(const Json &value)
{
    return value.is_string() ? value.get<std::string>() : std::string();
}

double numberOf(const Json &value, double fallback)
{
    // Every JSON number kind comes out as a double; callers pass NaN or -1 as the fallback so
    // their range checks refuse anything that is not a number.
    return value.is_number() ? value.get<double>() : fallback;
}

// A property's value as text: numbers in their shortest form, true and
// false, "" for null or a value that is not there.
std::string propertyText(const Json &value)
{
    // Signed integers go through to_string exactly (-2 gives "-2"); unsigned and floating values
    // pass through a double into text::numberText. Null and any other type give ""; readProperties
    // skips objects and arrays before calling this.
    switch (value.type()) {
    case Json::value_t::string: return value.get<std::string>();
    case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer: return std::to_string(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return text::numberText(value.get<double>());
    default: return {};
    }
}

// Where the document first nests deeper than the cap: the position after
// the bracket that goes one level too far.
std::size_t nestingFault(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    // Brackets inside strings are not counted, and a backslash skips the character after it. The
    // result is the offending bracket's index plus one: 1025 '[' in a row give 1025. If the cap is
    // never passed, the result is the text's size.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MaxJsonNesting)
                return i + 1;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return text.size();
}

// What a document cut short was in the middle of when it ended, and where
// that is reported: a string, a number, a word, a name waiting for its
// value, or the innermost object or array.
std::string truncationFault(std::string_view text)
{
    enum class Last { Nothing, String, Number, Word, Mark };
    std::vector<char> open;
    bool inString = false;
    bool escaped = false;
    bool blankAfter = false;
    bool awaitingName = false; // in an object, where a name comes next
    bool nameRead = false;     // a name read, its ':' not yet
    bool stringIsName = false;
    Last last = Last::Nothing;
    std::size_t wordStart = 0;
    const std::size_t size = text.size();
    // The scan covers the text the parser saw before its fault, after any byte order mark. It
    // keeps a stack of open brackets, whether the current string is a name, the kind of the last
    // token and whether blank followed it; the decision below reads that final state.
    for (std::size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0; i < size; ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
                last = Last::String;
                // A closed string that was an object name awaits its ':', which clears nameRead.
                nameRead = stringIsName;
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            blankAfter = true;
            continue;
        }
        blankAfter = false;
        switch (c) {
        case '"':
            inString = true;
            stringIsName = awaitingName;
            awaitingName = false;
            break;
        case '{':
        case '[':
            open.push_back(c);
            awaitingName = c == '{';
            last = Last::Mark;
            break;
        case '}':
        case ']':
            if (!open.empty())
                open.pop_back();
            awaitingName = false;
            last = Last::Mark;
            break;
        case ':':
            nameRead = false;
            last = Last::Mark;
            break;
        case ',':
            // After a comma inside an object the next string is a name; inside an array it is a
            // value.
            awaitingName = !open.empty() && open.back() == '{';
            last = Last::Mark;
            break;
        default:
            // 'e' or 'E' counts as part of a number only straight after number characters, so the
            // e of true stays in the word begun at its t.
            if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'
                || ((c == 'e' || c == 'E') && last == Last::Number)) {
                last = Last::Number;
            } else if (last != Last::Word) {
                last = Last::Word;
                // wordStart marks the word's first character; later letters of the same word leave
                // it alone.
                wordStart = i;
            }
        }
    }
    std::string message;
    std::size_t offset = size;
    // The checks run in order, so a trailing token with no blank after it wins over an open
    // bracket. For {"a": [1, 2 (11 bytes) the last token is the number 2, giving "invalid
    // termination by number" at byte 11; with a blank after the 2 it gives "unterminated array" at
    // byte 12.
    if (inString) {
        message = "unterminated string";
        // An unfinished string is placed one past the end, or at the end when the text stops right
        // after a backslash.
        offset = escaped ? size : size + 1;
    } else if (last == Last::String && !blankAfter) {
        message = "unterminated string";
    } else if (last == Last::Number && !blankAfter) {
        message = "invalid termination by number";
    } else if (last == Last::Word && !blankAfter) {
        message = "illegal value";
        offset = wordStart + 1;
    } else if (nameRead) {
        message = "missing name separator";
    } else if (open.empty()) {
        message = "illegal value";
    } else {
        message = open.back() == '{' ? "unterminated object" : "unterminated array";
    }
    return concat("malformed JSON at byte ", offset, ": ", message);
}

// A parse error in the words the reader has always used for it, with the
// byte it was found at.
std::string syntaxFault(std::string_view text, std::size_t byte, std::string_view what)
{
    // The parser ran into the end of the document.
    // (A NUL byte ends the document for the parser as it did for the
    // reader.)
    if (byte > text.size() || what.find("unexpected end of input") != std::string_view::npos)
        return truncationFault(text.substr(0, byte > 0 ? byte - 1 : 0));
    // A document is an object or an array: any other first character is
    // the fault, whatever follows it.
    std::size_t first = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (first < text.size()
           && (text[first] == ' ' || text[first] == '\t' || text[first] == '\n' || text[first] == '\r'))
        ++first;
    // The reported byte is that character's 1-based position: a document starting with x is
    // faulted at byte 1.
    if (first < text.size() && text[first] != '{' && text[first] != '[')
        return concat("malformed JSON at byte ", first + 1, ": illegal value");
    const auto has = [&what](const char *part) { return what.find(part) != std::string_view::npos; };
    // The parser stops on the last character of the token at fault; the
    // reader always named the token by where it begins.
    const std::size_t last = byte > 0 ? byte - 1 : 0;
    // start backs up from last to the first character of the token found there.
    std::size_t start = last;
    // When the fault is at a quote and the message names a string literal, the scan goes back to
    // the nearest quote preceded by an even number of backslashes, an unescaped one: the string's
    // opening quote.
    if (last < text.size() && text[last] == '"' && has("string literal")) {
        while (start > 0) {
            --start;
            std::size_t backslashes = 0;
            while (start >= backslashes + 1 && text[start - backslashes - 1] == '\\')
                ++backslashes;
            if (text[start] == '"' && backslashes % 2 == 0)
                break;
        }
    } else {
        // Otherwise tokens are runs of letters, digits, '-', '+' and '.'. If last sits just past
        // such a run, start first steps onto the run's last character, then back to its first:
        // with [1, tru] and last on the ']' at 7, start goes to 6 and then to 4, the t.
        const auto inToken = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '+'
                || c == '.';
        };
        if (start > 0 && start < text.size() && !inToken(text[start]) && inToken(text[start - 1]))
            --start;
        while (start > 0 && start < text.size() && inToken(text[start]) && inToken(text[start - 1]))
            --start;
    }
    // closing tells whether the parser met a closing bracket where a value or name belonged.
    const bool closing = has("unexpected '}'") || has("unexpected ']'");
    std::size_t offset = byte;
    std::string message;
    // Each branch matches the library's message text and picks a message and an offset: byte as
    // reported, last one before it, start at the token's first character (0-based), or start + 1.
    // The branches are tried in order, so the specific string faults come before the general
    // "invalid string".
    if (has("; expected end of input")) {
        message = "garbage at the end of the document";
        offset = start;
    } else if (has("invalid string: ill-formed UTF-8")) {
        message = "invalid UTF8 string";
        offset = last;
    } else if (has("invalid string: missing closing quote") || has("invalid string: control character")) {
        message = "unterminated string";
    } else if (has("invalid string")) {
        message = "invalid escape sequence";
        offset = last;
    } else if (has("invalid number")) {
        message = "illegal number";
        offset = last;
    } else if (has("while parsing object separator")) {
        message = "missing name separator";
        offset = has("invalid literal") ? last : start + 1;
    } else if (has("while parsing object key")) {
        const bool end = has("unexpected '}'");
        message = end ? "object is missing after a comma" : "unterminated object";
        offset = has("invalid literal") || end ? byte : start + 1;
    } else if (has("while parsing object ")) {
        message = "unterminated object";
        offset = has("invalid literal") ? byte : start + 1;
    } else if (has("while parsing array ")) {
        // Inside an array, an invalid literal or anything but a closing bracket counts as a
        // missing comma.
        message = has("invalid literal") || !closing ? "missing value separator" : "unterminated array";
        offset = has("invalid literal") ? byte : start + 1;
    } else if (has("invalid literal")) {
        // A value that begins with anything but a literal's letter was
        // taken for a number.
        const char first = start < text.size() ? text[start] : '\0';
        // t, f and n begin true, false and null, so the token is taken for a literal gone wrong
        // and placed one past its first character; anything else is placed at start.
        if (first == 't' || first == 'f' || first == 'n') {
            message = "illegal value";
            offset = start + 1;
        } else {
            message = "illegal number";
            offset = start;
        }
    } else {
        // A value missing: a closing bracket where it belongs, or another
        // mark.
        if (closing) {
            message = "object is missing after a comma";
        } else if (has("unexpected ','")) {
            message = "illegal value";
        } else {
            message = "illegal number";
            offset = last;
        }
    }
    return concat("malformed JSON at byte ", offset, ": ", message);
}

// Control characters written as they are inside strings, which the JSON
// form asks to be escaped, have always been taken as themselves: the text
// with each one escaped, and where each stood.
struct LenientText {
    std::string text;
    // Each replaced character's index in the document, ascending.
    std::vector<std::size_t> escapedAt;

    // A position in the escaped text as one in the document.
    std::size_t original(std::size_t at) const
    {
        // Each escape lying wholly before at in the escaped text adds five bytes to the shift.
        // With one control character at document index 3, escaped index 10 maps back to 5, while
        // an index inside the escape (3 to 8) is returned unchanged.
        std::size_t shift = 0;
        for (const std::size_t position : escapedAt) {
            if (position + shift + 6 > at)
                break;
            shift += 5;
        }
        return at - shift;
    }
};

std::optional<LenientText> escapeControls(std::string_view text)
{
    bool inString = false;
    bool escaped = false;
    std::optional<LenientText> lenient;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Only characters below 0x20 inside a string and not right after a backslash are replaced;
        // one right after a backslash is copied as it is and ends that escape.
        if (inString && !escaped && c < 0x20) {
            // The copy starts only at the first replacement, with everything before it; with
            // nothing to replace the result is empty and the caller parses the bytes in place.
            if (!lenient) {
                lenient.emplace();
                lenient->text.assign(text.substr(0, i));
            }
            static const char hex[] = "0123456789abcdef";
            lenient->text += "\\u00";
            lenient->text += hex[c >> 4];
            lenient->text += hex[c & 15];
            lenient->escapedAt.push_back(i);
            continue;
        }
        if (lenient)
            lenient->text += static_cast<char>(c);
        // String state is updated after copying, so quotes and backslashes pass through unchanged.
        if (!inString) {
            inString = c == '"';
        } else if (escaped) {
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '"') {
            inString = false;
        }
    }
    return lenient;
}

class TmjReader {
public:
    // Holds the document's path for resolving pictures, the caps and the error out-parameter; the
    // methods write each failure to m_error and return nothing.
    TmjReader(const std::string &path, const Limits &limits, mason::Error *error)
        : m_path(path), m_limits(limits), m_error(error)
    {}

    // Every failure is reported as "malformed JSON at byte N: ..." against the document's own
    // bytes, even when a lenient copy was parsed.
    std::optional<Json> document(mason::ByteView bytes)
    {
        const std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
        const std::optional<LenientText> lenient = escapeControls(text);
        const std::string_view parsed = lenient ? std::string_view(lenient->text) : text;
        Json root;
        try {
            // The callback runs as each object or array opens and throws TooDeep once depth
            // reaches MaxJsonNesting; returning true keeps every value.
            root = Json::parse(parsed.begin(), parsed.end(), [](int depth, Json::parse_event_t event, Json &) {
                if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start)
                    && depth >= MaxJsonNesting)
                    throw TooDeep{};
                return true;
            });
        } catch (const TooDeep &) {
            // TooDeep is no library exception; parse_error is caught before Json::exception, from
            // which it derives, so it never reaches the number branch.
            return failed(concat("malformed JSON at byte ", nestingFault(text), ": too deeply nested document"));
        } catch (const Json::parse_error &e) {
            // Positions in the lenient copy are mapped back through original(); nestingFault and
            // syntaxFault scan the document's own text.
            return failed(syntaxFault(text, lenient ? lenient->original(e.byte) : e.byte, e.what()));
        } catch (const Json::exception &e) {
            // A number past the range of a double.
            const std::string_view what = e.what();
            // The offending literal is taken from between the first and last quote of the message
            // and looked for in the document. The offset is just past its first occurrence, or 0
            // when the message has no quoted part or the text is not found.
            const std::size_t open = what.find('\'');
            const std::size_t close = what.rfind('\'');
            std::size_t offset = 0;
            if (open != std::string_view::npos && close > open) {
                const std::string_view literal = what.substr(open + 1, close - open - 1);
                const std::size_t at = text.find(literal);
                offset = at == std::string_view::npos ? 0 : at + literal.size();
            }
            return failed(concat("malformed JSON at byte ", offset, ": illegal number"));
        }
        // Json::parse accepts a lone scalar, so it is refused here, at the 1-based position of its
        // first character.
        if (!root.is_object() && !root.is_array()) {
            // A document is an object or an array; a lone value is not one.
            std::size_t first = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
            while (first < text.size()
                   && (text[first] == ' ' || text[first] == '\t' || text[first] == '\n' || text[first] == '\r'))
                ++first;
            return failed(concat("malformed JSON at byte ", first + 1, ": illegal value"));
        }
        // An array parses but is neither map nor tileset.
        if (!root.is_object())
            return failed("the JSON document is no object");
        return root;
    }

    std::optional<Map> readMap(const Json &root, Context &context)
    {
        const std::string type = stringOf(member(root, "type"));
        // The type may be absent; when present it must be "map".
        if (contains(root, "type") && type != "map")
            return failed(concat("the file is no Tiled map (its type is \"", text::leftUtf16(type, 20), "\")"));
        const std::string orientation = stringOf(member(root, "orientation"));
        // An absent orientation fails too, named "unoriented".
        if (orientation != "orthogonal")
            return failed(concat(orientation.empty() ? std::string("unoriented") : orientation,
                                 " maps are not supported, only orthogonal ones"));
        const Json &infinite = member(root, "infinite");
        // Only a boolean true is refused; any other value of infinite is ignored.
        if (infinite.is_boolean() && infinite.get<bool>())
            return failed("infinite maps are not supported");
        Map map;
        // All four sizes are required whole numbers from 1. checkMapSize runs before any tileset
        // or layer is read, so nothing sized by the cells is allocated for an oversized map.
        if (!number(root, "width", "the map's width", 1, &map.width)
            || !number(root, "height", "the map's height", 1, &map.height)
            || !number(root, "tilewidth", "the map's tile width", 1, &map.tileWidth)
            || !number(root, "tileheight", "the map's tile height", 1, &map.tileHeight))
            return std::nullopt;
        if (!checkMapSize(map, m_limits, m_error))
            return std::nullopt;
        // A missing or malformed properties value leaves the map without properties.
        readProperties(member(root, "properties"), map.properties);
        const Json &tilesets = member(root, "tilesets");
        // Tilesets are appended in file order, for finishMap to sort; a missing tilesets array
        // leaves none.
        if (tilesets.is_array()) {
            for (const Json &value : tilesets) {
                if (!readMapTileset(value, context, map))
                    return std::nullopt;
            }
        }
        if (!readLayers(member(root, "layers"), map, 0))
            return std::nullopt;
        return map;
    }

    std::optional<Tileset> readTileset(const Json &object, const std::string &file)
    {
        const std::string type = stringOf(member(object, "type"));
        if (contains(object, "type") && type != "tileset")
            return failed(concat("the file is no Tiled tileset (its type is \"", text::leftUtf16(type, 20), "\")"));
        Tileset tileset;
        tileset.name = stringOf(member(object, "name"));
        // Tile sizes are required from 1; the other six default to 0 when absent but, when
        // present, must be whole numbers from 0.
        if (!number(object, "tilewidth", "the tileset's tile width", 1, &tileset.tileWidth)
            || !number(object, "tileheight", "the tileset's tile height", 1, &tileset.tileHeight)
            || !number(object, "spacing", "the tileset's spacing", 0, &tileset.spacing, 0)
            || !number(object, "margin", "the tileset's margin", 0, &tileset.margin, 0)
            || !number(object, "tilecount", "the tileset's tile count", 0, &tileset.tileCount, 0)
            || !number(object, "columns", "the tileset's columns", 0, &tileset.columns, 0)
            || !number(object, "imagewidth", "the tileset's image width", 0, &tileset.imageWidth, 0)
            || !number(object, "imageheight", "the tileset's image height", 0, &tileset.imageHeight, 0))
            return std::nullopt;
        const std::string image = stringOf(member(object, "image"));
        // The picture is resolved against file: the tileset file for an external tileset, the
        // map's path for an embedded one.
        if (!image.empty())
            tileset.image = text::resolveAgainst(file, image);
        // A transparent colour that is present but that text::parseColour rejects fails the
        // tileset; an absent one leaves it unset.
        if (contains(object, "transparentcolor")) {
            tileset.transparentColour = text::parseColour(stringOf(member(object, "transparentcolor")));
            if (!tileset.transparentColour)
                return failed(concat("tileset \"", tileset.name, "\" has a transparent colour that is no colour"));
        }
        // The range checks shared with the XML reader close the read.
        if (!checkTileset(tileset, m_limits, m_error))
            return std::nullopt;
        return tileset;
    }

private:
    // Writes the message and returns nullopt, which converts to each caller's std::optional return
    // type.
    std::nullopt_t failed(std::string message)
    {
        fail(m_error, std::move(message));
        return std::nullopt;
    }

    // A whole number within [least, 2^31) from a JSON number (which may be
    // any double); absent is an error unless `fallback` is given.
    bool number(const Json &object, const char *key, const char *what, int least, int *out,
                std::optional<int> fallback = std::nullopt)
    {
        // The fallback applies only to an absent key; a key present with null or any non-number
        // fails.
        if (!contains(object, key) && fallback) {
            *out = *fallback;
            return true;
        }
        const Json &value = member(object, key);
        const double number = numberOf(value, std::nan(""));
        // NaN from a non-number fails !(number >= least). 16.0 is taken as 16, while 16.5,
        // 2147483648 and values below least are refused.
        if (!value.is_number() || !(number >= least) || number > std::numeric_limits<int>::max()
            || number != std::floor(number))
            return fail(m_error, concat(what, " is missing or not a whole number from ", least, " on"));
        *out = static_cast<int>(number);
        return true;
    }

    static void readProperties(const Json &value, Properties &properties)
    {
        // In the array form, entries need a non-empty string name, and a missing value gives "".
        // Object and array values are skipped in both forms. A repeated name keeps its last value,
        // through insert_or_assign.
        if (value.is_array()) {
            for (const Json &item : value) {
                const std::string name = stringOf(member(item, "name"));
                const Json &content = member(item, "value");
                if (!name.empty() && !content.is_object() && !content.is_array())
                    properties.insert_or_assign(name, propertyText(content));
            }
        } else if (value.is_object()) {
            // Files of older versions keep properties as one object.
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (!it->is_object() && !it->is_array())
                    properties.insert_or_assign(it.key(), propertyText(*it));
            }
        }
    }

    bool readMapTileset(const Json &object, Context &context, Map &map)
    {
        // A missing or non-numeric firstgid becomes -1 and fails; accepted values are whole
        // numbers from 1 to GidMask.
        const double firstGid = numberOf(member(object, "firstgid"), -1);
        if (!(firstGid >= 1) || firstGid > GidMask || firstGid != std::floor(firstGid))
            return fail(m_error, concat("a tileset has no first GID from 1 to ", GidMask));
        const std::string source = stringOf(member(object, "source"));
        // A non-empty source names an external tileset read through the Context and its cache;
        // otherwise the object itself is the tileset, its picture resolved against the map.
        std::optional<Tileset> tileset
            = source.empty() ? readTileset(object, m_path) : loadExternalTileset(context, m_path, source, map, m_error);
        if (!tileset)
            return false;
        // The first GID is set here because cached external tilesets carry none.
        tileset->firstGid = static_cast<std::uint32_t>(firstGid);
        map.tilesets.push_back(std::move(*tileset));
        return true;
    }

    bool readLayers(const Json &layers, Map &map, int depth)
    {
        // depth counts the enclosing groups, so the cap bounds the recursion through nested
        // groups.
        if (depth > MaxJsonGroupDepth)
            return fail(m_error, concat("groups nest deeper than ", MaxJsonGroupDepth, " levels"));
        // A missing layers array is no error and adds nothing.
        if (!layers.is_array())
            return true;
        // Groups are flattened: their tile layers join map.layers in document order. Layer types
        // not named below are skipped without a note.
        for (const Json &layer : layers) {
            const std::string type = stringOf(member(layer, "type"));
            const std::string name = stringOf(member(layer, "name"));
            if (type == "tilelayer") {
                if (!readTileLayer(layer, name, map))
                    return false;
            } else if (type == "group") {
                if (!readLayers(member(layer, "layers"), map, depth + 1))
                    return false;
            } else if (type == "imagelayer") {
                map.unsupported.push_back(concat("image layer \"", name, "\""));
            } else if (type == "objectgroup") {
                const Json &objects = member(layer, "objects");
                if (!objects.is_array())
                    continue;
                // One note per object layer, however many tile objects it holds.
                for (const Json &object : objects) {
                    if (contains(object, "gid")) {
                        map.unsupported.push_back(concat("tile objects in object layer \"", name, "\""));
                        break;
                    }
                }
            }
        }
        return true;
    }

    bool readTileLayer(const Json &object, const std::string &name, Map &map)
    {
        // Chunked data is refused before anything else about the layer is read.
        if (contains(object, "chunks"))
            return fail(m_error,
                        concat("layer \"", name, "\": layer data in chunks (an infinite map) is not supported"));
        Layer layer;
        layer.name = name;
        if (!number(object, "width", "the layer's width", 1, &layer.width)
            || !number(object, "height", "the layer's height", 1, &layer.height))
            return false;
        if (!checkLayerSize(map, name, layer.width, layer.height, m_error))
            return false;
        // The layer equals the map and each cell is at least one pixel, so this is at most
        // maxPixels; 64 bits keep the product exact.
        const std::int64_t cells = std::int64_t(layer.width) * layer.height;
        const Json &data = member(object, "data");
        mason::Error reason;
        if (data.is_array()) {
            // The count is checked before reserve, so the allocation is bounded by the checked map
            // size.
            if (static_cast<std::int64_t>(data.size()) != cells)
                return fail(
                    m_error,
                    concat("layer \"", name, "\": the layer's data holds ", data.size(), " of its ", cells, " cells"));
            layer.cells.reserve(static_cast<std::size_t>(cells));
            for (const Json &cell : data) {
                const double gid = numberOf(cell, -1);
                // Each cell must be a whole number from 0 to 2^32 - 1, flags kept in the top bits:
                // 2147483649 (0x80000001) is GID 1 with the horizontal flip flag.
                if (!(gid >= 0) || gid > 4294967295.0 || gid != std::floor(gid))
                    return fail(m_error, concat("layer \"", name, "\": a cell holds no GID"));
                layer.cells.push_back(static_cast<std::uint32_t>(gid));
            }
        } else if (data.is_string()) {
            const std::string encoding = stringOf(member(object, "encoding"));
            // Only base64 strings are read; a missing encoding gives "" and is refused.
            if (encoding != "base64")
                return fail(m_error,
                            concat("layer \"", name, "\": the encoding \"", text::leftUtf16(encoding, 20),
                                   "\" is not supported"));
            const std::string compressionName = stringOf(member(object, "compression"));
            // parseCompression decides which names are known; an unknown one is refused, its name
            // shortened by text::leftUtf16 in the message.
            const std::optional<DataCompression> compression = parseCompression(compressionName);
            if (!compression)
                return fail(m_error,
                            concat("layer \"", name, "\": the compression \"", text::leftUtf16(compressionName, 20),
                                   "\" is not supported"));
            // The data is read as Latin-1 (anything else is no base64).
            std::optional<std::vector<std::uint32_t>> decoded
                = decodeLayerData(text::utf8ToLatin1(data.get_ref<const std::string &>()), DataEncoding::Base64,
                                  *compression, cells, &reason);
            // decodeLayerData is given the expected cell count; its reason is passed on with the
            // layer's name in front.
            if (!decoded)
                return fail(m_error, concat("layer \"", name, "\": ", reason));
            layer.cells = std::move(*decoded);
        } else {
            // Data that is neither an array nor a string fails the layer.
            return fail(m_error, concat("layer \"", name, "\" has no data"));
        }
        map.layers.push_back(std::move(layer));
        return true;
    }

    std::string m_path;
    const Limits &m_limits;
    mason::Error *m_error;
};

} // namespace

std::optional<Map> parseTmj(mason::ByteView bytes, const std::string &path, Context &context, mason::Error *error)
{
    // Only the caps are taken from the Context here; readMap gets the whole Context for external
    // tilesets.
    TmjReader reader(path, context.limits, error);
    const std::optional<Json> root = reader.document(bytes);
    if (!root)
        return std::nullopt;
    return reader.readMap(*root, context);
}

std::optional<Tileset> parseTsj(mason::ByteView bytes, const std::string &path, const Limits &limits,
                                mason::Error *error)
{
    // The tileset file's own path is used both for the reader and for resolving its picture.
    TmjReader reader(path, limits, error);
    const std::optional<Json> root = reader.document(bytes);
    if (!root)
        return std::nullopt;
    return reader.readTileset(*root, path);
}

} // namespace tiled::parts
