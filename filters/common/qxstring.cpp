/*
 * Compares 8-bit texts and formats 32-bit integers as text for ByteString. Both work on raw bytes
 * of the std::string inside.
 */
#include "filters/common/qxstring.h"

#include <cstring>

StringCompare ByteString::CompareTo(const char *text, size_t length) const
{
    const char *mine = m_text.c_str();
    // A null text compares as empty. Bytes compare as unsigned, so 0xE9 sorts after 'z'. The loop
    // stops at a shared terminator, so a length beyond both texts is harmless. For example, "abc"
    // and "abd" with length 2 are equal.
    const char *theirs = text ? text : "";
    for (size_t i = 0; i < length; ++i) {
        const auto a = static_cast<unsigned char>(mine[i]);
        const auto b = static_cast<unsigned char>(theirs[i]);
        if (a != b)
            return a < b ? COMPARE_LESS : COMPARE_GREATER;
        if (a == 0)
            break;
    }
    return COMPARE_EQUAL;
}

ByteString ByteString::CreateFromInt32(int32_t value, int16_t radix)
{
    if (radix < 2 || radix > 36)
        radix = 10;
    char digits[40];
    size_t n = 0;
    // Work on the magnitude in 64 bits so INT32_MIN has no overflow.
    uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
    // Digits come out least significant first and are reversed below. For example, −255 in radix
    // 16 yields "ff-", which becomes "-ff". Forty characters hold 32 binary digits plus the sign.
    do {
        const unsigned d = static_cast<unsigned>(magnitude % static_cast<uint64_t>(radix));
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        magnitude /= static_cast<uint64_t>(radix);
    } while (magnitude);
    if (value < 0)
        digits[n++] = '-';
    std::string text(digits, n);
    return ByteString(std::string(text.rbegin(), text.rend()).c_str());
}
