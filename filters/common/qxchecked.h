#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

/// Checked arithmetic for sizes that come from files. Every size or offset read
/// from untrusted input goes through these helpers before it is used to
/// allocate, index or seek. Each returns false (and leaves `out` alone) when the
/// exact result does not fit the result type.
namespace qxhost {

template <typename T> [[nodiscard]] constexpr bool CheckedMul(T a, T b, T &out)
{
    static_assert(std::is_unsigned_v<T>, "sizes are unsigned");
    T r{};
    if (__builtin_mul_overflow(a, b, &r))
        return false;
    out = r;
    return true;
}

template <typename T> [[nodiscard]] constexpr bool CheckedAdd(T a, T b, T &out)
{
    static_assert(std::is_unsigned_v<T>, "sizes are unsigned");
    T r{};
    if (__builtin_add_overflow(a, b, &r))
        return false;
    out = r;
    return true;
}

template <typename T> [[nodiscard]] constexpr bool CheckedSub(T a, T b, T &out)
{
    static_assert(std::is_unsigned_v<T>, "sizes are unsigned");
    if (b > a)
        return false;
    out = a - b;
    return true;
}

/// a * b * c in 64 bits, false on overflow.
[[nodiscard]] constexpr bool CheckedMul3(uint64_t a, uint64_t b, uint64_t c, uint64_t &out)
{
    uint64_t ab = 0;
    return CheckedMul(a, b, ab) && CheckedMul(ab, c, out);
}

} // namespace qxhost
