#pragma once

#include "common/bytes.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <unordered_set>

namespace tiled::parts {

// A document of the XML form, parsed whole by pugixml and then checked for
// what pugixml leaves to its caller: the encoding, characters XML does not
// allow, references to entities (those of the document type's internal
// subset expanded within caps, external ones never read), attributes named
// twice, markup where a value belongs.
//
// A document that breaks off is read as far as it goes, as a reader that
// streams through it would: the nodes before the fault stay, those after it
// are gone, and the elements the fault lies inside are marked cut, so that
// the readers report what is wrong in the order the file shows it. A fault
// after the document element has ended does not matter to them.
class XmlDocument {
public:
    // `maxExpansion` caps the text that entity references may add to the
    // document in all.
    XmlDocument(mason::ByteView bytes, std::int64_t maxExpansion);
    XmlDocument(const XmlDocument &) = delete;
    XmlDocument &operator=(const XmlDocument &) = delete;

    // The document element; a null node when the document breaks off
    // before it or has none.
    pugi::xml_node root() const { return m_root; }

    // Whether the document breaks off inside `element`: its children are
    // all there is of it, and after them comes the fault.
    bool cut(pugi::xml_node element) const { return m_cut.count(element.internal_object()) != 0; }

    // "malformed XML at line L, column C: WHAT", or "" for a document
    // without a fault.
    const std::string &fault() const { return m_fault; }

    // The text of an element (its character data and CDATA sections, not
    // those of its child elements), references expanded.
    static std::string text(pugi::xml_node element);

private:
    struct Fault;
    class Checker;

    void setFault(std::size_t stop, std::size_t at, std::string message);
    void readDocument(mason::ByteView bytes, std::int64_t maxExpansion);
    bool decodeEncoding(mason::ByteView bytes);
    void checkCharacters();
    // Whether m_text[begin, end) holds only characters XML allows; a fault
    // (the document stopping at `stop`, or at the character) when not.
    bool checkAllowed(std::size_t begin, std::size_t end, std::size_t stop);
    void parseFaultFromStatus(const pugi::xml_parse_result &result);
    void checkTopLevel();
    void checkNodes(Checker &checker);
    void pruneAndCut();
    std::size_t startOf(pugi::xml_node node) const;
    std::size_t startTagEnd(pugi::xml_node element) const;
    std::size_t rawEnd(pugi::xml_node node) const;
    std::size_t offsetOf(const char *p) const;

    std::string m_text;   // the document as UTF-8, as it came
    std::string m_parsed; // the copy pugixml parsed in place
    pugi::xml_document m_document;
    pugi::xml_node m_root;
    std::unordered_set<const void *> m_cut;
    // The fault: where the document stops for the readers, where it is
    // reported, and what it is.
    std::size_t m_stop = std::string::npos;
    std::size_t m_at = 0;
    std::string m_message;
    std::string m_fault;
};

} // namespace tiled::parts
