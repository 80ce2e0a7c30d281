/*
 * Reads a UTF-8 (or declared Latin-1) XML document into a pugixml tree and reports its first
 * malformed spot as a line, a column and a message. The bytes are first decoded and checked for
 * their encoding and for NULs. A copy of the text before any fault is then parsed in place without
 * conversions, so every name and value pointer maps back to an offset in the text. Top-level
 * markup, each node's characters, attributes, namespace prefixes and entity references are checked
 * in text order, and each fault can only move the end of the document earlier. Nodes past that end
 * are removed, unclosed elements are marked as cut, and a second pass replaces the remaining
 * values with their expanded, normalized text.
 */
#include "tiled/xmldocument.h"

#include "common/text.h"
#include "tiled/filetext.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tiled::parts {

using mason::concat;

namespace {

// The characters one entity reference may expand to (an expansion of 4100
// or more was always refused), and how deeply entities may refer to one
// another: enough for any text a map needs in one place, too little for a
// small file to grow into a large one.
constexpr std::size_t MaxReferenceExpansion = 4099;
constexpr int MaxEntityDepth = 64;

// Reported both for a chain of entities nested too deeply and for either limit that count
// enforces.
const char *const ExpansionFault = "Entity expands to more characters than the entity expansion limit.";

// Only space, tab, LF and CR are blanks, as XML counts them; no other whitespace is.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Any byte of 0x80 or above passes, so every non-ASCII UTF-8 sequence may start a name; digits,
// '-' and '.' may follow but not start one.
bool isNameStart(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The characters XML 1.0 allows: only tab, LF and CR below 0x20, no surrogate halves, neither
// U+FFFE nor U+FFFF, and nothing past U+10FFFF.
bool isXmlChar(char32_t cp)
{
    if (cp < 0x20)
        return cp == 0x9 || cp == 0xA || cp == 0xD;
    if (cp >= 0xD800 && cp <= 0xDFFF)
        return false;
    return cp != 0xFFFE && cp != 0xFFFF && cp <= 0x10FFFF;
}

// Only ASCII letters are folded and other bytes must match exactly, so "utf-8" equals "UTF-8".
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// How a message names the character it did not expect.
std::string describe(std::string_view text, std::size_t at)
{
    // Past the end there is no character to name, so the message gets empty quotes. Letters,
    // digits and blanks are named by their class. Any other character is written out, but one XML
    // does not allow is left out, giving ''.
    if (at >= text.size())
        return {};
    const char c = text[at];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return "[a-zA-Z]";
    if (c >= '0' && c <= '9')
        return "[0-9]";
    if (isBlank(c))
        return " ";
    std::size_t next = at;
    const char32_t cp = text::nextCodePoint(text, next);
    std::string out;
    if (isXmlChar(cp))
        text::appendUtf8(out, cp);
    return out;
}

// The character of a reference "&#N;" or "&#xH;", given what stands
// between "&#" and ";"; nothing when that is no character XML allows.
std::optional<char32_t> characterOf(std::string_view body)
{
    // Only a lowercase 'x' marks hexadecimal: in "&#X41;" the 'X' is no digit, so that reference
    // is refused.
    const bool hex = !body.empty() && body.front() == 'x';
    if (hex)
        body.remove_prefix(1);
    // An empty body, as in "&#;" or "&#x;", is no reference.
    if (body.empty())
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : body) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        // The value is capped at 0x110000 after each digit, which prevents overflow and still
        // fails isXmlChar. For example, "x41" gives 0x41 ('A') and "65" gives 65 ('A'), while
        // "99999999999" stays at 0x110000 and is refused.
        value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit), 0x110000);
    }
    if (!isXmlChar(value))
        return std::nullopt;
    return value;
}

// A general entity as declared. An internal one keeps its literal with its character references
// already expanded. external marks a SYSTEM or PUBLIC entity, and unparsed marks one declared with
// NDATA.
struct Entity {
    std::string value; // the replacement text, character references expanded
    bool external = false;
    bool unparsed = false;
};

} // namespace

// Filled by the Checker and by checkNodes, and handed to the document's setFault only when a check
// fails; there, whichever fault has the smaller stop is kept.
struct XmlDocument::Fault {
    std::size_t stop = 0; // where the document ends for the readers
    std::size_t at = 0;   // where the fault is reported
    std::string message;
};

// The references of character data and attribute values, checked and
// expanded against the entities the internal subset declares.
class XmlDocument::Checker {
public:
    // The text is held by reference, so it must outlive the checker. The budget is signed so that
    // one piece can take it below zero before the check fails.
    Checker(const std::string &text, std::int64_t maxExpansion)
        : m_text(text), m_maxExpansion(maxExpansion), m_budget(maxExpansion)
    {}

    // The document's expansions counted again from none, for a second pass
    // over the same text.
    void countAgain() { m_budget = m_maxExpansion; }

    // The entity declarations of a document type whose text (after
    // "<!DOCTYPE") is m_text[begin, end).
    bool readDoctype(std::size_t begin, std::size_t end, Fault &fault)
    {
        // Everything before an unquoted '[' is the doctype's name and external identifier, so a
        // '[' inside a quoted literal does not open the subset. With no '[' there is no internal
        // subset and no entity gets declared.
        std::size_t p = begin;
        char quote = 0;
        while (p < end && (quote || m_text[p] != '[')) {
            if (quote && m_text[p] == quote)
                quote = 0;
            else if (!quote && (m_text[p] == '"' || m_text[p] == '\''))
                quote = m_text[p];
            ++p;
        }
        if (p == end)
            return true;
        // Past the '[', each declaration is read in turn until ']' or the end of the doctype's
        // text.
        ++p;
        for (;;) {
            while (p < end && isBlank(m_text[p]))
                ++p;
            if (p >= end || m_text[p] == ']')
                return true;
            // Comments, processing instructions and other declarations are skipped whole. Their
            // length is measured from p, so close is added to p.
            const std::string_view rest(m_text.data() + p, end - p);
            std::size_t close = std::string_view::npos;
            if (rest.starts_with("<!--")) {
                close = rest.find("-->", 4);
                close = close == std::string_view::npos ? close : close + 3;
            } else if (rest.starts_with("<?")) {
                close = rest.find("?>", 2);
                close = close == std::string_view::npos ? close : close + 2;
            } else if (rest.starts_with("<!ENTITY")) {
                if (!readEntity(p + 8, end, &p, fault))
                    return false;
                continue;
            } else if (rest.starts_with("<!")) {
                close = skipDeclaration(rest);
            } else if (rest.front() == '%') {
                // A parameter entity's text is not read: entities are taken
                // from the declarations written out in the subset only.
                close = rest.find(';');
                close = close == std::string_view::npos ? close : close + 1;
            }
            // Anything that is none of these, or a construct that never closes, is a fault at p,
            // and the document ends there.
            if (close == std::string_view::npos)
                return unexpected(p, fault);
            p += close;
        }
    }

    // The text of character data (m_text[begin, end)) or of an attribute
    // value, its references expanded and its line ends normalized; a fault
    // says where the first bad reference or character is.
    bool decode(std::size_t begin, std::size_t end, bool attribute, std::string &out, Fault &fault)
    {
        // out is cleared first, so one scratch string can be reused across calls.
        out.clear();
        out.reserve(end - begin);
        for (std::size_t i = begin; i < end;) {
            const char c = m_text[i];
            if (c == '&') {
                if (!reference(i, end, attribute, out, &i, fault))
                    return false;
                continue;
            }
            // A raw '<' can never stand in an attribute value; in content it would have been read
            // as markup.
            if (attribute && c == '<')
                return setFault(fault, i, i + 1, "Unexpected '<'.");
            // CR LF counts as one line end: in content it becomes LF and in an attribute one
            // space. For example, "a\r\nb" gives "a\nb" in text and "a b" in an attribute.
            if (c == '\r') {
                out += attribute ? ' ' : '\n';
                i += i + 1 < end && m_text[i + 1] == '\n' ? 2 : 1;
                continue;
            }
            // In attribute values, tab and LF become a space as well.
            if (attribute && (c == '\n' || c == '\t')) {
                out += ' ';
                ++i;
                continue;
            }
            // ']]>' may only close a CDATA section. In plain content it is a fault reported over
            // its three characters, and the document stops at its ']'.
            if (!attribute && c == ']' && m_text.compare(i, 3, "]]>") == 0 && i + 3 <= end)
                return setFault(fault, i, i + 3, "Sequence ']]>' not allowed in content.");
            out += c;
            ++i;
        }
        return true;
    }

private:
    // Returns false so that callers can fail and report in one statement.
    static bool setFault(Fault &fault, std::size_t stop, std::size_t at, std::string message)
    {
        fault.stop = stop;
        fault.at = at;
        fault.message = std::move(message);
        return false;
    }

    // A one-character fault at `at` that also ends the document there.
    bool unexpected(std::size_t at, Fault &fault)
    {
        return setFault(fault, at, at + 1, concat("Unexpected '", describe(m_text, at), "'."));
    }

    // The length of a markup declaration other than an entity's, to its
    // '>' outside quotes.
    static std::size_t skipDeclaration(std::string_view text)
    {
        // The scan starts past "<!". A '>' inside a quoted literal does not end the declaration,
        // so <!ATTLIST a b CDATA "x>y"> ends at its last '>'.
        char quote = 0;
        for (std::size_t i = 2; i < text.size(); ++i) {
            if (quote) {
                if (text[i] == quote)
                    quote = 0;
            } else if (text[i] == '"' || text[i] == '\'') {
                quote = text[i];
            } else if (text[i] == '>') {
                return i + 1;
            }
        }
        return std::string_view::npos;
    }

    std::size_t skipBlanks(std::size_t p, std::size_t end) const
    {
        while (p < end && isBlank(m_text[p]))
            ++p;
        return p;
    }

    // A quoted literal at p: its text's bounds, and the position after it.
    bool literal(std::size_t p, std::size_t end, std::size_t *begin, std::size_t *stop, std::size_t *after,
                 Fault &fault)
    {
        // The literal ends at the next quote of the same kind. If none comes before end, the fault
        // is reported at the opening quote.
        if (p >= end || (m_text[p] != '"' && m_text[p] != '\''))
            return unexpected(p, fault);
        const std::size_t close = m_text.find(m_text[p], p + 1);
        if (close == std::string::npos || close >= end)
            return unexpected(p, fault);
        *begin = p + 1;
        *stop = close;
        *after = close + 1;
        return true;
    }

    // One <!ENTITY declaration from after its keyword; the first
    // declaration of a name is the one that counts.
    bool readEntity(std::size_t p, std::size_t end, std::size_t *next, Fault &fault)
    {
        // The keyword must be followed by a blank, so "<!ENTITYx" is refused at the 'x'. A '%'
        // marks a parameter entity, which is read through but never stored.
        if (p >= end || !isBlank(m_text[p]))
            return unexpected(p, fault);
        p = skipBlanks(p, end);
        const bool parameter = p < end && m_text[p] == '%';
        if (parameter)
            p = skipBlanks(p + 1, end);
        const std::size_t nameBegin = p;
        if (p >= end || !isNameStart(m_text[p]))
            return unexpected(p, fault);
        while (p < end && isNameChar(m_text[p]))
            ++p;
        const std::string name = m_text.substr(nameBegin, p - nameBegin);
        if (p >= end || !isBlank(m_text[p]))
            return unexpected(p, fault);
        p = skipBlanks(p, end);
        Entity entity;
        std::size_t begin = 0;
        std::size_t stop = 0;
        // A quoted literal gives an internal entity. Otherwise the entity is external and needs
        // SYSTEM with one literal or PUBLIC with two.
        if (p < end && (m_text[p] == '"' || m_text[p] == '\'')) {
            if (!literal(p, end, &begin, &stop, &p, fault) || !declaredValue(begin, stop, entity.value, fault))
                return false;
        } else {
            entity.external = true;
            // At most six characters are compared, so a keyword cut short by end compares unequal
            // and is refused.
            const std::string_view keyword(m_text.data() + p, std::min<std::size_t>(6, end - p));
            const int literals = keyword == "SYSTEM" ? 1 : keyword == "PUBLIC" ? 2 : 0;
            if (literals == 0)
                return unexpected(p, fault);
            p += 6;
            for (int i = 0; i < literals; ++i) {
                if (!literal(skipBlanks(p, end), end, &begin, &stop, &p, fault))
                    return false;
            }
            const std::size_t q = skipBlanks(p, end);
            // NDATA makes a general external entity unparsed, and any later reference to it fails;
            // parameter entities take no NDATA.
            if (!parameter && m_text.compare(q, 5, "NDATA") == 0 && q + 5 <= end) {
                entity.unparsed = true;
                p = skipBlanks(q + 5, end);
                if (p >= end || !isNameStart(m_text[p]))
                    return unexpected(p, fault);
                while (p < end && isNameChar(m_text[p]))
                    ++p;
            }
        }
        p = skipBlanks(p, end);
        if (p >= end || m_text[p] != '>')
            return unexpected(p, fault);
        *next = p + 1;
        // emplace leaves an existing entry alone, so a later declaration of the same name is
        // ignored.
        if (!parameter)
            m_entities.emplace(name, std::move(entity));
        return true;
    }

    // An entity's literal value: its character references are expanded
    // where it is declared, its entity references where it is used.
    bool declaredValue(std::size_t begin, std::size_t end, std::string &value, Fault &fault)
    {
        // General entity references stay in the value as written and are looked up only where the
        // entity is used, so a value may name an entity declared after it.
        for (std::size_t i = begin; i < end;) {
            if (m_text[i] == '&' && i + 1 < end && m_text[i + 1] == '#') {
                if (!characterReference(i, end, value, &i, fault))
                    return false;
                continue;
            }
            value += m_text[i++];
        }
        return true;
    }

    // "&#N;" or "&#xH;" at p, appended as its character.
    bool characterReference(std::size_t p, std::size_t end, std::string &out, std::size_t *next, Fault &fault)
    {
        // The body runs over name characters and '#' up to ';', and anything else ends it. A body
        // that does not end at ';' is refused, with the document stopping at the '&' and the fault
        // reported one past where the scan stopped.
        std::size_t i = p + 2;
        while (i < end && m_text[i] != ';' && (isNameChar(m_text[i]) || m_text[i] == '#'))
            ++i;
        const std::optional<char32_t> cp = i < end && m_text[i] == ';'
            ? characterOf(std::string_view(m_text).substr(p + 2, i - p - 2))
            : std::nullopt;
        if (!cp)
            return setFault(fault, p, std::min(i + 1, end), "Invalid character reference.");
        text::appendUtf8(out, *cp);
        *next = i + 1;
        return true;
    }

    // A reference at p in character data or an attribute value of the
    // document, appended as what it stands for.
    bool reference(std::size_t p, std::size_t end, bool attribute, std::string &out, std::size_t *next, Fault &fault)
    {
        // '&#' starts a character reference. Otherwise a name must follow the '&' and end with
        // ';'.
        if (p + 1 < end && m_text[p + 1] == '#')
            return characterReference(p, end, out, next, fault);
        if (p + 1 >= end || !isNameStart(m_text[p + 1]))
            return setFault(fault, p, p + 2,
                            concat("Expected '#' or '[a-zA-Z]', but got '", describe(m_text, p + 1), "'."));
        std::size_t i = p + 1;
        while (i < end && isNameChar(m_text[i]))
            ++i;
        if (i >= end || m_text[i] != ';')
            return setFault(fault, p, i + 1, concat("Expected ';', but got '", describe(m_text, i), "'."));
        const std::string_view name(m_text.data() + p + 1, i - p - 1);
        *next = i + 1;
        // The five predefined entities need no declaration and are not expanded further.
        if (const char predefined = predefinedEntity(name)) {
            out += predefined;
            return true;
        }
        const auto entity = m_entities.find(std::string(name));
        if (entity == m_entities.end())
            return setFault(fault, p, i + 1, concat("Entity '", name, "' not declared."));
        // Each reference in the document starts its own character count and its own chain of open
        // entities. The byte budget, by contrast, is shared over the whole pass.
        std::size_t produced = 0;
        std::vector<std::string_view> active;
        if (!expandEntity(entity->first, entity->second, attribute, out, produced, active, fault)) {
            // Expansion faults carry no place, so this reference's place is put on them: the
            // document stops at its '&' and the fault is reported past its ';'.
            fault.stop = p;
            fault.at = i + 1;
            return false;
        }
        return true;
    }

    // Zero, which no predefined name yields, means the name is not predefined.
    static char predefinedEntity(std::string_view name)
    {
        if (name == "lt")
            return '<';
        if (name == "gt")
            return '>';
        if (name == "amp")
            return '&';
        if (name == "apos")
            return '\'';
        if (name == "quot")
            return '"';
        return 0;
    }

    // An entity's replacement text, read again for the references it holds.
    // Its characters are counted against the cap of the reference that
    // began the expansion and against the document's.
    bool expandEntity(const std::string &name, const Entity &entity, bool attribute, std::string &out,
                      std::size_t &produced, std::vector<std::string_view> &active, Fault &fault)
    {
        // Faults here leave stop and at at zero; reference then gives them the place of the
        // outermost reference.
        if (entity.unparsed)
            return setFault(fault, 0, 0, concat("Reference to unparsed entity '", name, "'."));
        if (entity.external) {
            if (attribute)
                return setFault(fault, 0, 0, concat("Reference to external entity '", name, "' in attribute value."));
            // An external entity is never read; it stands for nothing.
            return true;
        }
        // A name already being expanded means a cycle, as with a = "&b;" and b = "&a;". This is
        // checked before the depth, so a cycle fails with its own message.
        if (std::find(active.begin(), active.end(), name) != active.end())
            return setFault(fault, 0, 0, "Self-referencing entity detected.");
        // Past 64 nested entities, the expansion fails as if it had grown too large.
        if (static_cast<int>(active.size()) >= MaxEntityDepth)
            return setFault(fault, 0, 0, ExpansionFault);
        active.push_back(name);
        const std::string &value = entity.value;
        for (std::size_t i = 0; i < value.size();) {
            const char c = value[i];
            // A '<' left in a value would be markup inside text, so it is refused.
            if (c == '<')
                return setFault(fault, 0, 0, "Invalid entity value.");
            if (c == '&') {
                // Every '&' in the value must reach a ';', and whatever stands between them is
                // taken as the reference's body.
                const std::size_t semicolon = value.find(';', i);
                if (semicolon == std::string::npos)
                    return setFault(fault, 0, 0, "Invalid entity value.");
                const std::string_view name2(value.data() + i + 1, semicolon - i - 1);
                std::string piece;
                if (!name2.empty() && name2.front() == '#') {
                    // A reference written as "&#38;#N;" in the declaration.
                    const std::optional<char32_t> cp = characterOf(name2.substr(1));
                    if (!cp)
                        return setFault(fault, 0, 0, "Invalid character reference.");
                    text::appendUtf8(piece, *cp);
                } else if (const char predefined = predefinedEntity(name2)) {
                    piece += predefined;
                } else {
                    const auto inner = m_entities.find(std::string(name2));
                    if (inner == m_entities.end())
                        return setFault(fault, 0, 0, concat("Entity '", name2, "' not declared."));
                    // A nested entity writes straight into out and counts its own characters, so
                    // piece stays empty and counting it afterwards adds nothing.
                    if (!expandEntity(inner->first, inner->second, attribute, out, produced, active, fault))
                        return false;
                }
                if (!count(piece, produced, fault))
                    return false;
                out += piece;
                i = semicolon + 1;
                continue;
            }
            char normalized = c;
            // In attributes, blanks from replacement text become spaces one by one, so a CR LF
            // here gives two spaces, whereas decode gives one.
            if (attribute && (c == '\t' || c == '\n' || c == '\r'))
                normalized = ' ';
            if (!count(std::string_view(&normalized, 1), produced, fault))
                return false;
            out += normalized;
            ++i;
        }
        // Popping the name lets a later reference to the same entity, such as the second "&a;" in
        // "&a;&a;", pass without being taken for a cycle.
        active.pop_back();
        return true;
    }

    // produced counts characters for one reference, and the budget counts bytes for the whole
    // pass. For example, appending "é" (two bytes) adds 1 to produced and takes 2 from the budget.
    // The expansion fails past 4099 characters from one reference, or once more bytes than
    // maxExpansion have been produced over the pass.
    bool count(std::string_view piece, std::size_t &produced, Fault &fault)
    {
        for (const char c : piece) {
            // Continuation bytes are part of the character before them.
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
                ++produced;
        }
        m_budget -= static_cast<std::int64_t>(piece.size());
        if (produced > MaxReferenceExpansion || m_budget < 0)
            return setFault(fault, 0, 0, ExpansionFault);
        return true;
    }

    // The document's text, not pugixml's parsed copy; an offset in either one means the same
    // character.
    const std::string &m_text;
    const std::int64_t m_maxExpansion;
    std::int64_t m_budget;
    // Map keys stay put for the map's life, so the key names that expandEntity keeps in its active
    // list stay valid.
    std::unordered_map<std::string, Entity> m_entities;
};

XmlDocument::XmlDocument(mason::ByteView bytes, std::int64_t maxExpansion)
{
    readDocument(bytes, maxExpansion);
    // A fault exists only when m_stop is not npos; only then is the readers' message built.
    if (m_stop != std::string::npos) {
        // Line and column as a reader counts them: a line break is LF, CR
        // LF or CR alone; columns are UTF-16 code units.
        const std::size_t at = std::min(m_at, m_text.size());
        std::int64_t line = 1;
        std::int64_t column = 0;
        for (std::size_t i = 0; i < at;) {
            const char c = m_text[i];
            if (c == '\n' || c == '\r') {
                ++line;
                column = 0;
                // A CR LF pair counts as one line. The pair is checked against at, so a CR just
                // before at still counts as a line end.
                i += c == '\r' && i + 1 < at && m_text[i + 1] == '\n' ? 2 : 1;
                continue;
            }
            // Characters past U+FFFF count two columns. For "ab\ncd" with at 4, the line is 2 and
            // the column 1: the number of characters before at on its line.
            column += text::nextCodePoint(m_text, i) >= 0x10000 ? 2 : 1;
        }
        m_fault = concat("malformed XML at line ", line, ", column ", column, ": ", m_message);
    }
}

void XmlDocument::setFault(std::size_t stop, std::size_t at, std::string message)
{
    // The fault with the smallest stop wins, and on a tie the first one stays. For example, stops
    // of 40 and then 12 keep 12, and a later 12 or 30 is ignored. at may lie past stop.
    if (m_stop != std::string::npos && m_stop <= stop)
        return;
    m_stop = stop;
    m_at = at;
    m_message = std::move(message);
}

void XmlDocument::readDocument(mason::ByteView bytes, std::int64_t maxExpansion)
{
    // An encoding that is not supported leaves the document unread: nothing is parsed or checked.
    if (!decodeEncoding(bytes))
        return;
    checkCharacters();
    m_parsed.reserve(std::min(m_stop, m_text.size()) + 1);
    // Only the text before the first stop is handed to pugixml, as a copy ending in a NUL. Because
    // the copy is a prefix of m_text, a pointer into it gives the same offset in m_text, which
    // offsetOf relies on. In-place parsing writes into the copy, so m_text keeps the original
    // characters.
    m_parsed.assign(m_text, 0, std::min(m_stop, m_text.size()));
    m_parsed += '\0';
    // Nothing is converted while parsing (no references, no line ends, no
    // blanks of attributes), so that every name and value pugixml finds is
    // where it stands in the text; the checks below convert them. Blank
    // text is kept too: a property's text is whatever it holds.
    constexpr unsigned options = pugi::parse_cdata | pugi::parse_comments | pugi::parse_pi | pugi::parse_declaration
        | pugi::parse_doctype | pugi::parse_fragment | pugi::parse_ws_pcdata;
    const pugi::xml_parse_result result
        = m_document.load_buffer_inplace(m_parsed.data(), m_parsed.size(), options, pugi::encoding_utf8);
    // A parse failure only records a fault; the tree pugixml built before it stopped is still
    // checked and pruned.
    if (!result)
        parseFaultFromStatus(result);
    checkTopLevel();

    // One checker serves both passes, so the entities that checkNodes reads from the doctype are
    // the ones used below.
    Checker checker(m_text, maxExpansion);
    checkNodes(checker);
    pruneAndCut();

    // Every value as the readers take it.
    checker.countAgain();
    Fault fault;
    std::string scratch;
    std::vector<pugi::xml_node> stack;
    // Children are pushed last first, so nodes come off the stack in the order of the text.
    for (pugi::xml_node child = m_document.last_child(); child; child = child.previous_sibling())
        stack.push_back(child);
    while (!stack.empty()) {
        pugi::xml_node node = stack.back();
        stack.pop_back();
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            const std::size_t begin = offsetOf(node.value());
            // A value that lies outside the parsed buffer has no offset in the text and is left as
            // it is.
            if (begin == std::string::npos)
                continue;
            const std::size_t end = begin + std::strlen(node.value());
            if (node.type() == pugi::node_cdata) {
                // Line ends are normalized in CDATA sections too.
                scratch.clear();
                for (std::size_t i = begin; i < end; ++i) {
                    if (m_text[i] == '\r') {
                        scratch += '\n';
                        if (i + 1 < end && m_text[i + 1] == '\n')
                            ++i;
                    } else {
                        scratch += m_text[i];
                    }
                }
                node.set_value(scratch.c_str());
            } else if (checker.decode(begin, end, false, scratch, fault)) {
                node.set_value(scratch.c_str());
            }
        } else if (node.type() == pugi::node_element) {
            for (pugi::xml_attribute attribute : node.attributes()) {
                const std::size_t begin = offsetOf(attribute.value());
                if (begin != std::string::npos
                    && checker.decode(begin, begin + std::strlen(attribute.value()), true, scratch, fault))
                    attribute.set_value(scratch.c_str());
            }
            for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling())
                stack.push_back(child);
        }
    }
}

void XmlDocument::checkNodes(Checker &checker)
{
    // The references, characters, attributes and namespace prefixes of
    // every node before the fault, in the order of the text: the first bad
    // one ends the document there. Each element is visited twice, the
    // second time to forget the prefixes it declared.
    struct Visit {
        // leaving marks the second visit of an element, taken after all of its children.
        pugi::xml_node node;
        bool leaving = false;
    };
    std::vector<Visit> stack;
    // Counts per prefix: a prefix declared on nested elements stays declared until the last
    // element declaring it is left.
    std::unordered_map<std::string, int> prefixes;
    const auto undeclaredPrefix = [&prefixes](std::string_view name) {
        const std::size_t colon = name.find(':');
        if (colon == std::string_view::npos)
            return std::optional<std::string>();
        const std::string prefix(name.substr(0, colon));
        // The xml and xmlns prefixes are bound without any declaration, and a name without a colon
        // has no prefix.
        if (prefix == "xml" || prefix == "xmlns" || prefixes.count(prefix) != 0)
            return std::optional<std::string>();
        return std::optional<std::string>(prefix);
    };
    const auto forEachDeclaration = [](pugi::xml_node element, const auto &action) {
        for (const pugi::xml_attribute attribute : element.attributes()) {
            const std::string_view name = attribute.name();
            if (name.starts_with("xmlns:"))
                action(std::string(name.substr(6)));
        }
    };
    Fault fault;
    std::string scratch;
    bool checked = true;
    for (pugi::xml_node child = m_document.last_child(); child; child = child.previous_sibling())
        stack.push_back({child});
    while (checked && !stack.empty()) {
        const Visit visit = stack.back();
        stack.pop_back();
        const pugi::xml_node node = visit.node;
        if (visit.leaving) {
            forEachDeclaration(node, [&prefixes](const std::string &prefix) {
                // An entry is erased when its count reaches zero, so count() is nonzero only for
                // prefixes still in scope.
                if (--prefixes[prefix] == 0)
                    prefixes.erase(prefix);
            });
            continue;
        }
        const std::size_t start = startOf(node);
        // Nodes come in text order, so the first one at or past the stop ends the walk.
        if (start == std::string::npos || start >= m_stop)
            break;
        switch (node.type()) {
        case pugi::node_doctype: {
            const std::size_t begin = offsetOf(node.value());
            if (begin != std::string::npos)
                checked = checker.readDoctype(begin, begin + std::strlen(node.value()), fault);
            break;
        }
        case pugi::node_pcdata: {
            const std::size_t begin = offsetOf(node.value());
            const std::size_t end = begin + std::strlen(node.value());
            // A fault in text stops the document at the bad character or reference itself.
            checked = checkAllowed(begin, end, std::string::npos) && checker.decode(begin, end, false, scratch, fault);
            break;
        }
        case pugi::node_cdata:
        case pugi::node_comment: {
            const std::size_t begin = offsetOf(node.value());
            if (begin != std::string::npos)
                checked = checkAllowed(begin, begin + std::strlen(node.value()), std::string::npos);
            break;
        }
        case pugi::node_pi:
        case pugi::node_declaration: {
            const std::size_t begin = offsetOf(node.name());
            // A processing instruction is checked from its name through its "?>".
            const std::size_t end = rawEnd(node);
            if (begin != std::string::npos && end != std::string::npos)
                checked = checkAllowed(begin, end, std::string::npos);
            break;
        }
        case pugi::node_element: {
            // An element whose start tag the fault breaks still has the
            // attributes before the fault checked: a fault among them comes
            // first.
            const std::size_t tagEnd = startTagEnd(node);
            const bool broken = tagEnd == std::string::npos || tagEnd > m_stop;
            std::unordered_set<std::string_view> names;
            for (const pugi::xml_attribute attribute : node.attributes()) {
                const std::size_t begin = offsetOf(attribute.value());
                const std::size_t end = begin == std::string::npos ? begin : begin + std::strlen(attribute.value());
                // In a broken tag, checking stops at the first attribute whose value reaches the
                // stop or that has no place in the text.
                if (broken && (begin == std::string::npos || end >= m_stop))
                    break;
                if (!names.insert(attribute.name()).second) {
                    checked = false;
                    // A repeated attribute name ends the document at the element's start and is
                    // reported at the end of its tag.
                    fault = {start, tagEnd, concat("Attribute '", attribute.name(), "' redefined.")};
                    break;
                }
                if (begin != std::string::npos && !checkAllowed(begin, end, start)) {
                    checked = false;
                    break;
                }
                if (begin != std::string::npos && !checker.decode(begin, end, true, scratch, fault)) {
                    checked = false;
                    // A reference fault in an attribute moves the stop back to the element's
                    // start, so the whole element goes.
                    fault.stop = start;
                    break;
                }
            }
            if (!checked || broken) {
                // Clearing the stack ends the walk, so nothing after this element is checked.
                stack.clear();
                break;
            }
            // Prefixes declared on this element already count for its own name and attributes.
            forEachDeclaration(node, [&prefixes](const std::string &prefix) { ++prefixes[prefix]; });
            std::optional<std::string> undeclared = undeclaredPrefix(node.name());
            for (pugi::xml_attribute attribute = node.first_attribute(); attribute && !undeclared;
                 attribute = attribute.next_attribute()) {
                if (!std::string_view(attribute.name()).starts_with("xmlns:"))
                    undeclared = undeclaredPrefix(attribute.name());
            }
            // An undeclared prefix, on the element's name or on any attribute that is not itself a
            // declaration, ends the document at the element's start.
            if (undeclared) {
                checked = false;
                fault = {start, tagEnd, concat("Namespace prefix '", *undeclared, "' not declared")};
                break;
            }
            // The leaving visit is pushed beneath the children, so it pops only after all of them.
            stack.push_back({node, true});
            for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling())
                stack.push_back({child});
            break;
        }
        default: break;
        }
    }
    // checkAllowed reports its own fault and leaves this one empty; the other failed checks are
    // reported here.
    if (!checked && !fault.message.empty())
        setFault(fault.stop, fault.at, std::move(fault.message));
}

bool XmlDocument::decodeEncoding(mason::ByteView bytes)
{
    // Only UTF-8 documents (with or without their byte order mark) are
    // taken for XML at all; one may declare itself Latin-1.
    const std::size_t skip = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    m_text.assign(reinterpret_cast<const char *>(bytes.data()) + skip, bytes.size() - skip);
    // The encoding the declaration names: UTF-8 (the default) or Latin-1.
    if (!m_text.starts_with("<?xml") || m_text.size() < 6 || !isBlank(m_text[5]))
        return true;
    const std::size_t end = m_text.find("?>");
    if (end == std::string::npos)
        return true;
    const std::string_view declaration(m_text.data(), end);
    // The first "encoding" anywhere in the declaration is taken. If no '=' and quoted value follow
    // it, the text stays UTF-8.
    const std::size_t key = declaration.find("encoding");
    if (key == std::string_view::npos)
        return true;
    std::size_t p = key + 8;
    while (p < declaration.size() && isBlank(declaration[p]))
        ++p;
    if (p >= declaration.size() || declaration[p] != '=')
        return true;
    ++p;
    while (p < declaration.size() && isBlank(declaration[p]))
        ++p;
    if (p >= declaration.size() || (declaration[p] != '"' && declaration[p] != '\''))
        return true;
    const std::size_t close = declaration.find(declaration[p], p + 1);
    if (close == std::string_view::npos)
        return true;
    const std::string name(declaration.substr(p + 1, close - p - 1));
    if (equalsIgnoringCase(name, "UTF-8") || equalsIgnoringCase(name, "UTF8"))
        return true;
    // ASCII text converts unchanged as Latin-1, so its names share this path. Names compare
    // without regard to case, so "iso-8859-1" matches.
    for (const char *latin1 : {"ISO-8859-1", "ISO8859-1", "latin1", "latin-1", "l1", "US-ASCII", "ASCII"}) {
        if (equalsIgnoringCase(name, latin1)) {
            m_text = text::latin1ToUtf8(m_text);
            return true;
        }
    }
    // A letter followed by letters, digits, '.', '_' or '-' is a well-formed name that is
    // unsupported, such as "UTF-16"; anything else, such as "8bit", is an invalid name.
    const bool wellFormed = !name.empty() && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'))
        && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
                   || c == '-';
           });
    // A stop of 0 leaves nothing to read; the fault is reported just past the declaration's "?>".
    setFault(0, end + 2,
             wellFormed ? concat("Encoding ", name, " is unsupported") : concat(name, " is an invalid encoding name."));
    return false;
}

void XmlDocument::checkCharacters()
{
    // The text is decoded as a whole before it is read: a byte that is no
    // UTF-8 stops the document before anything in it, and is reported
    // where the declaration ends (or near the start). A NUL ends the text
    // for pugixml, so the document breaks off there; the other characters
    // XML does not allow are found where they stand, by the checks of each
    // node.
    std::size_t nul = std::string::npos;
    for (std::size_t i = 0; i < m_text.size();) {
        const auto byte = static_cast<unsigned char>(m_text[i]);
        if (byte == 0 && nul == std::string::npos)
            nul = i;
        if (byte < 0x80) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        const char32_t cp = text::nextCodePoint(m_text, i);
        // A byte sequence that is no UTF-8 is taken to decode as U+FFFD; a U+FFFD written out in
        // the text as EF BF BD is allowed.
        if (cp == 0xFFFD && !(i - start == 3 && m_text.compare(start, 3, "\xEF\xBF\xBD") == 0)) {
            const std::size_t declarationEnd = m_text.starts_with("<?xml") ? m_text.find("?>") : std::string::npos;
            setFault(0,
                     declarationEnd != std::string::npos ? declarationEnd + 2 : std::min<std::size_t>(2, m_text.size()),
                     "Encountered incorrectly encoded content.");
            return;
        }
    }
    // The first NUL ends the document at its byte.
    if (nul != std::string::npos)
        setFault(nul, nul + 1, "Unexpected ''.");
}

bool XmlDocument::checkAllowed(std::size_t begin, std::size_t end, std::size_t stop)
{
    // Printable ASCII passes at once, while other bytes are decoded and their code point checked.
    // The fault is reported past the bad character. It stops the document at that character, or at
    // stop when one is given, such as an element's start for attribute values.
    for (std::size_t i = begin; i < end;) {
        const auto byte = static_cast<unsigned char>(m_text[i]);
        if (byte >= 0x20 && byte < 0x80) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        if (!isXmlChar(text::nextCodePoint(m_text, i))) {
            setFault(stop == std::string::npos ? start : stop, i, "Unexpected ''.");
            return false;
        }
    }
    return true;
}

void XmlDocument::parseFaultFromStatus(const pugi::xml_parse_result &result)
{
    // pugixml's status and offset are turned into a stop, a place to report and a message naming
    // what was expected.
    const std::size_t size = m_parsed.size() - 1; // without the terminator added
    // A negative offset counts as 0, and one past the text is clamped to its size.
    const std::size_t at = std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0)), size);
    // True when the terminator does not occur between at and the end of the parsed text.
    const auto unterminated = [&](const char *terminator) {
        return m_text.find(terminator, at) == std::string::npos || m_text.find(terminator, at) >= size;
    };
    // A document cut short ends inside whatever it was reading: no markup
    // is closed after the fault.
    if (at + 1 >= size || m_text.find('>', at) >= size)
        return setFault(size, size, "Premature end of document.");
    switch (result.status) {
    case pugi::status_end_element_mismatch: {
        // The end tag is read whole before its name is compared: a name
        // and then '>'.
        const std::size_t open = m_text.rfind("</", at);
        // The name is read from the last "</" before pugixml's offset, or from the offset when
        // there is none.
        std::size_t p = open == std::string::npos ? at : open + 2;
        if (p < size && !isNameStart(m_text[p]))
            return setFault(p, p + 1, concat("Expected '[a-zA-Z]', but got '", describe(m_text, p), "'."));
        while (p < size && isNameChar(m_text[p]))
            ++p;
        while (p < size && isBlank(m_text[p]))
            ++p;
        if (p < size && m_text[p] != '>')
            return setFault(p, p + 1, concat("Expected '>', but got '", describe(m_text, p), "'."));
        // A well-formed end tag with the wrong name is reported from its "</" to past its '>'.
        return setFault(open == std::string::npos ? at : open, std::min(p + 1, size),
                        "Opening and ending tag mismatch.");
    }
    case pugi::status_bad_comment:
        if (unterminated("-->"))
            return setFault(size, size, "Premature end of document.");
        break;
    case pugi::status_bad_cdata:
        if (unterminated("]]>"))
            return setFault(size, size, "Premature end of document.");
        break;
    case pugi::status_bad_pi: {
        const std::size_t open = m_text.rfind("<?", at);
        // "<?xml" in any case, followed by a blank, a '?' or the end, is a misplaced declaration
        // anywhere but at offset 0. It is reported from its "<?" to past its "?>".
        if (open != std::string::npos && open > 0 && open + 5 <= size
            && equalsIgnoringCase(m_text.substr(open + 2, 3), "xml")
            && (open + 5 == size || isBlank(m_text[open + 5]) || m_text[open + 5] == '?')) {
            const std::size_t close = m_text.find("?>", open);
            return setFault(open, close == std::string::npos || close >= size ? size : close + 2,
                            "XML declaration not at start of document.");
        }
        if (unterminated("?>"))
            return setFault(size, size, "Premature end of document.");
        break;
    }
    case pugi::status_bad_doctype:
        if (unterminated(">"))
            return setFault(size, size, "Premature end of document.");
        break;
    case pugi::status_unrecognized_tag:
        // Inside an element anything but a name after '<' is unexpected;
        // before the document element, one of the other kinds of markup
        // was.
        if (isBlank(m_text[at])
            || m_document.find_child([](pugi::xml_node node) { return node.type() == pugi::node_element; }))
            return setFault(at > 0 ? at - 1 : 0, at + 1, concat("Unexpected '", describe(m_text, at), "'."));
        return setFault(at > 0 ? at - 1 : 0, at + 1,
                        concat("Expected '?', '!', or '[a-zA-Z]', but got '", describe(m_text, at), "'."));
    case pugi::status_bad_attribute: {
        // After a name comes '=' (pugixml stops past the character that
        // is not one), after the '=' a quote (pugixml stops at it), after
        // the value a blank or the tag's end.
        pugi::xml_node last = m_document;
        while (last.last_child() && last.last_child().type() == pugi::node_element)
            last = last.last_child();
        const pugi::xml_attribute attribute = last.last_attribute();
        const std::size_t value = attribute ? offsetOf(attribute.value()) : std::string::npos;
        // In <a b="1"c="2">, pugixml stops two past the start of "1", just past its closing quote,
        // where a blank or the end of the tag was expected.
        if (value != std::string::npos && value + std::strlen(attribute.value()) + 1 == at)
            return setFault(at, at + 1, concat("Expected '>' or '/', but got '", describe(m_text, at), "'."));
        // Otherwise, if blanks lead back to an '=', a quote was missing; anything else means the
        // name was not followed by '='.
        std::size_t before = at;
        while (before > 0 && isBlank(m_text[before - 1]))
            --before;
        if (before > 0 && m_text[before - 1] == '=')
            return setFault(at, at + 1, concat("Expected ''' or '\"', but got '", describe(m_text, at), "'."));
        return setFault(at - 1, at, concat("Expected '=', but got '", describe(m_text, at - 1), "'."));
    }
    case pugi::status_bad_start_element: {
        // Right after the element's name pugixml stops past the character
        // that does not belong; between attributes, at it.
        pugi::xml_node last = m_document;
        while (last.last_child() && last.last_child().type() == pugi::node_element)
            last = last.last_child();
        // The document node has no name to compare.
        const std::size_t name = last == m_document ? std::string::npos : offsetOf(last.name());
        // In <a%>, pugixml stops past the '%', two past the start of the name, so the fault is
        // placed one character back.
        if (name != std::string::npos && name + std::strlen(last.name()) + 1 == at)
            return setFault(at - 1, at, concat("Expected '>' or '/', but got '", describe(m_text, at - 1), "'."));
        return setFault(at, at + 1, concat("Expected '>' or '/', but got '", describe(m_text, at), "'."));
    }
    case pugi::status_bad_end_element:
        return setFault(at, at + 1, concat("Expected '>', but got '", describe(m_text, at), "'."));
    default: break;
    }
    // Any other status uses pugixml's own description, reported at its offset.
    setFault(at, at + 1, concat(result.description(), "."));
}

void XmlDocument::checkTopLevel()
{
    // Top-level nodes before the document element: a declaration must stand at offset 0 with
    // version 1.0 first and only encoding or standalone after it, and any text there may only be
    // blank.
    for (pugi::xml_node node = m_document.first_child(); node; node = node.next_sibling()) {
        const std::size_t start = startOf(node);
        if (start == std::string::npos || start >= m_stop)
            return;
        switch (node.type()) {
        case pugi::node_element: return;
        case pugi::node_declaration: {
            const std::size_t close = m_text.find("?>", start);
            const std::size_t end = close == std::string::npos ? m_text.size() : close + 2;
            if (start != 0) {
                setFault(start, end, "XML declaration not at start of document.");
                return;
            }
            // Version 1.0, and only the attributes a declaration has.
            const pugi::xml_attribute first = node.first_attribute();
            if (!first || std::string_view(first.name()) != "version") {
                const std::size_t name = first ? offsetOf(first.name()) : std::string::npos;
                // Without a first attribute, the fault is reported at the declaration's end.
                const std::size_t at = name == std::string::npos ? end : name;
                setFault(0, at + 1, concat("Expected 'version', but got '", describe(m_text, at), "'."));
                return;
            }
            if (std::string_view(first.value()) != "1.0") {
                setFault(0, end, "Unsupported XML version.");
                return;
            }
            for (pugi::xml_attribute attribute = first.next_attribute(); attribute;
                 attribute = attribute.next_attribute()) {
                const std::string_view name = attribute.name();
                if (name != "encoding" && name != "standalone") {
                    setFault(0, end, "Invalid attribute in XML declaration.");
                    return;
                }
            }
            break;
        }
        case pugi::node_pcdata: {
            const std::string_view value = node.value();
            for (std::size_t i = 0; i < value.size(); ++i) {
                if (!isBlank(value[i])) {
                    // For example, "  x<map/>" is reported just past the 'x'.
                    setFault(start, start + i + 1, "Start tag expected.");
                    return;
                }
            }
            break;
        }
        default: break;
        }
    }
    // Reached when no element starts before the stop; setFault keeps any earlier stop.
    setFault(m_text.size(), m_text.size(), "Premature end of document.");
}

void XmlDocument::pruneAndCut()
{
    const auto findRoot = [this] {
        for (pugi::xml_node node = m_document.first_child(); node; node = node.next_sibling()) {
            if (node.type() == pugi::node_element)
                return node;
        }
        return pugi::xml_node();
    };
    if (m_stop == std::string::npos) {
        m_root = findRoot();
        return;
    }
    // What comes at or after the fault is at the end of the chain of last
    // children; it goes, and an element whose start tag the fault breaks
    // goes with it.
    std::vector<pugi::xml_node> chain;
    pugi::xml_node parent = m_document;
    for (;;) {
        pugi::xml_node last = parent.last_child();
        while (last) {
            const std::size_t start = startOf(last);
            // A node at or past the stop goes, and so does an element whose start tag ends after
            // the stop.
            bool gone = start == std::string::npos || start >= m_stop;
            if (!gone && last.type() == pugi::node_element) {
                const std::size_t tagEnd = startTagEnd(last);
                gone = tagEnd == std::string::npos || tagEnd > m_stop;
            }
            if (!gone)
                break;
            const pugi::xml_node previous = last.previous_sibling();
            parent.remove_child(last);
            last = previous;
        }
        // The walk goes down only while the surviving last child is an element; chain then runs
        // from the outermost element to the deepest.
        if (!last || last.type() != pugi::node_element)
            break;
        chain.push_back(last);
        parent = last;
    }
    // An element is whole when its end tag comes before the fault; the
    // deepest one decides for those around it.
    std::size_t childEnd = std::string::npos;
    bool whole = true;
    // From the deepest element outwards, each one's end is worked out from the end of its last
    // child.
    for (std::size_t i = chain.size(); i-- > 0;) {
        const pugi::xml_node element = chain[i];
        if (whole) {
            const pugi::xml_node last = element.last_child();
            // Content ends at the end of the start tag when the element is empty. When the last
            // child is an element, it ends at that child's end; otherwise, at the raw end of the
            // last child.
            const std::size_t contentEnd = !last    ? startTagEnd(element)
                : last.type() == pugi::node_element ? childEnd
                                                    : rawEnd(last);
            std::size_t end = std::string::npos;
            const std::size_t tagEnd = startTagEnd(element);
            // A tag ending in "/>" closes itself, so the element ends with its start tag.
            if (tagEnd != std::string::npos && tagEnd >= 2 && m_text[tagEnd - 2] == '/') {
                end = tagEnd;
            } else if (contentEnd != std::string::npos) {
                std::size_t p = contentEnd;
                while (p < m_text.size() && isBlank(m_text[p]))
                    ++p;
                const std::string_view name = element.name();
                // After any blanks, the end tag must be "</", the same name, blanks and then '>'.
                // For <a> x </a>, the end is just past that '>'.
                if (m_text.compare(p, 2, "</") == 0 && m_text.compare(p + 2, name.size(), name) == 0) {
                    p += 2 + name.size();
                    while (p < m_text.size() && isBlank(m_text[p]))
                        ++p;
                    if (p < m_text.size() && m_text[p] == '>')
                        end = p + 1;
                }
            }
            // Once an element is not whole, none around it can be: whole stays false, and the
            // outer elements are cut without being measured.
            whole = end != std::string::npos && end <= m_stop;
            childEnd = end;
        }
        if (!whole)
            m_cut.insert(element.internal_object());
    }
    m_root = findRoot();
}

std::size_t XmlDocument::offsetOf(const char *p) const
{
    // Pointers outside the parsed buffer give npos; inside it, the offset equals the one in
    // m_text.
    const char *const begin = m_parsed.data();
    if (p < begin || p >= begin + m_parsed.size())
        return std::string::npos;
    return static_cast<std::size_t>(p - begin);
}

std::size_t XmlDocument::startOf(pugi::xml_node node) const
{
    // Steps back from the name or value to where the markup starts: '<' for elements, "<?" for PIs
    // and declarations, "<![CDATA[" (9 characters) and "<!--" (4). Text starts at its value, and
    // for a doctype the text is searched back for its keyword.
    std::size_t at = std::string::npos;
    switch (node.type()) {
    case pugi::node_element:
    case pugi::node_pi:
    case pugi::node_declaration:
        at = offsetOf(node.name());
        if (at != std::string::npos)
            at -= node.type() == pugi::node_element ? 1 : 2;
        return at;
    case pugi::node_pcdata: return offsetOf(node.value());
    case pugi::node_cdata: at = offsetOf(node.value()); return at == std::string::npos ? at : at - 9;
    case pugi::node_comment: at = offsetOf(node.value()); return at == std::string::npos ? at : at - 4;
    case pugi::node_doctype:
        at = offsetOf(node.value());
        return at == std::string::npos ? at : m_text.rfind("<!DOCTYPE", at);
    default: return at;
    }
}

std::size_t XmlDocument::startTagEnd(pugi::xml_node element) const
{
    // The search for '>' starts past the name and past the closing quote of every attribute value,
    // so a '>' inside a value is passed over: <a b="x>y"> ends just past its last '>'.
    const std::size_t name = offsetOf(element.name());
    if (name == std::string::npos)
        return name;
    std::size_t p = name + std::strlen(element.name());
    for (const pugi::xml_attribute attribute : element.attributes()) {
        const std::size_t value = offsetOf(attribute.value());
        if (value != std::string::npos)
            p = std::max(p, value + std::strlen(attribute.value()) + 1);
    }
    const std::size_t close = m_text.find('>', p);
    return close == std::string::npos ? close : close + 1;
}

std::size_t XmlDocument::rawEnd(pugi::xml_node node) const
{
    // Where a node's markup ends: after the terminator for CDATA, comments and PIs, and at the
    // value's end for text; npos for every other kind.
    const auto after = [this](std::size_t from, const char *terminator) {
        if (from == std::string::npos)
            return from;
        const std::size_t at = m_text.find(terminator, from);
        return at == std::string::npos ? at : at + std::strlen(terminator);
    };
    switch (node.type()) {
    case pugi::node_pcdata: {
        const std::size_t at = offsetOf(node.value());
        return at == std::string::npos ? at : at + std::strlen(node.value());
    }
    case pugi::node_cdata: return after(offsetOf(node.value()), "]]>");
    case pugi::node_comment: return after(offsetOf(node.value()), "-->");
    case pugi::node_pi: return after(offsetOf(node.name()), "?>");
    default: return std::string::npos;
    }
}

std::string XmlDocument::text(pugi::xml_node element)
{
    // Only direct text and CDATA children are joined, so text inside child elements is not
    // included; an element with neither gives an empty string.
    std::string out;
    for (const pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            out += child.value();
    }
    return out;
}

} // namespace tiled::parts
