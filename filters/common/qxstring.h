#pragma once

#include "filters/common/qxexport.h"

#include <cstdint>
#include <string>

/// Result of ByteString::CompareTo.
enum StringCompare : int { COMPARE_LESS = -1, COMPARE_EQUAL = 0, COMPARE_GREATER = 1 };
inline constexpr size_t STRING_LEN = static_cast<size_t>(-1);

/// An 8-bit text.
class QXHOST_API ByteString {
public:
    ByteString() = default;
    ByteString(const char *text) : m_text(text ? text : "") {} // NOLINT: implicit like the host's
    ByteString(const char *text, size_t length) : m_text(text ? std::string(text, length) : std::string()) {}

    const char *GetBuffer() const { return m_text.c_str(); }
    size_t Len() const { return m_text.size(); }
    /// Compares at most `length` characters (the whole text by default) with
    /// the zero-terminated `text`; COMPARE_EQUAL (0) when they agree.
    StringCompare CompareTo(const char *text, size_t length = STRING_LEN) const;
    /// The decimal digits (with a minus sign when negative) of `value`; radix
    /// 2 to 36, anything else counts as 10.
    static ByteString CreateFromInt32(int32_t value, int16_t radix = 10);
    bool operator==(const ByteString &) const = default;

private:
    std::string m_text;
};

/// A text of the host's user interface; here UTF-8 inside.
class QXHOST_API String {
public:
    String() = default;
    String(const char *text) : m_text(text ? text : "") {} // NOLINT: implicit like the host's
    const std::string &Utf8() const { return m_text; }
    size_t Len() const { return m_text.size(); }
    bool operator==(const String &) const = default;

private:
    std::string m_text;
};

/// The component runtime's text, made from a host String.
class QXHOST_API OUString {
public:
    OUString() = default;
    OUString(const String &text) : m_text(text.Utf8()) {}    // NOLINT: implicit like the host's
    OUString(const char *text) : m_text(text ? text : "") {} // NOLINT
    const std::string &Utf8() const { return m_text; }
    bool operator==(const OUString &) const = default;
    bool operator<(const OUString &other) const { return m_text < other.m_text; }

private:
    std::string m_text;
};
