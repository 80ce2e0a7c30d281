#pragma once

#include "filters/common/qxexport.h"

#include <cstdint>
#include <vector>

/// A colour as the 32-bit value 0x00RRGGBB.
class Color {
public:
    constexpr Color() = default;
    constexpr explicit Color(uint32_t rgb) : m_value(rgb & 0x00FFFFFFu) {}
    constexpr Color(uint8_t red, uint8_t green, uint8_t blue)
        : m_value((uint32_t{red} << 16) | (uint32_t{green} << 8) | blue)
    {}

    constexpr uint8_t GetRed() const { return static_cast<uint8_t>(m_value >> 16); }
    constexpr uint8_t GetGreen() const { return static_cast<uint8_t>(m_value >> 8); }
    constexpr uint8_t GetBlue() const { return static_cast<uint8_t>(m_value); }
    constexpr uint32_t GetColor() const { return m_value; }
    constexpr bool operator==(const Color &) const = default;

private:
    uint32_t m_value = 0;
};

/// Width and height in pixels.
class Size {
public:
    constexpr Size() = default;
    constexpr Size(int64_t width, int64_t height) : m_width(width), m_height(height) {}
    constexpr int64_t Width() const { return m_width; }
    constexpr int64_t Height() const { return m_height; }
    constexpr bool operator==(const Size &) const = default;

private:
    int64_t m_width = 0;
    int64_t m_height = 0;
};

/// A pixel value: either red, green and blue bytes, or a palette index.
class BitmapColor {
public:
    constexpr BitmapColor() = default;
    constexpr BitmapColor(uint8_t red, uint8_t green, uint8_t blue) : m_red(red), m_green(green), m_blue(blue) {}
    /// A palette index.
    constexpr explicit BitmapColor(uint8_t index) : m_index(index), m_isIndex(true) {}
    constexpr explicit BitmapColor(const Color &color)
        : m_red(color.GetRed()), m_green(color.GetGreen()), m_blue(color.GetBlue())
    {}

    constexpr uint8_t GetRed() const { return m_red; }
    constexpr uint8_t GetGreen() const { return m_green; }
    constexpr uint8_t GetBlue() const { return m_blue; }
    constexpr uint8_t GetIndex() const { return m_index; }
    constexpr bool IsIndex() const { return m_isIndex; }
    constexpr void SetRed(uint8_t v) { m_red = v; }
    constexpr void SetGreen(uint8_t v) { m_green = v; }
    constexpr void SetBlue(uint8_t v) { m_blue = v; }
    constexpr void SetIndex(uint8_t v)
    {
        m_index = v;
        m_isIndex = true;
    }
    constexpr Color GetColor() const { return Color(m_red, m_green, m_blue); }
    constexpr bool operator==(const BitmapColor &) const = default;

private:
    uint8_t m_red = 0;
    uint8_t m_green = 0;
    uint8_t m_blue = 0;
    uint8_t m_index = 0;
    bool m_isIndex = false;
};

/// The colours of a palette bitmap, index 0 first.
class QXHOST_API BitmapPalette {
public:
    BitmapPalette() = default;
    explicit BitmapPalette(uint16_t entryCount) : m_entries(entryCount) {}

    uint16_t GetEntryCount() const { return static_cast<uint16_t>(m_entries.size()); }
    /// Keeps the old entries that fit and fills new ones with black.
    void SetEntryCount(uint16_t count) { m_entries.resize(count); }
    /// An index beyond the entry count reads as black.
    const BitmapColor &operator[](uint16_t index) const
    {
        static constexpr BitmapColor kBlack{0, 0, 0};
        return index < m_entries.size() ? m_entries[index] : kBlack;
    }
    /// Writing beyond the entry count is ignored.
    void SetEntry(uint16_t index, const BitmapColor &color)
    {
        if (index < m_entries.size())
            m_entries[index] = BitmapColor(color.GetRed(), color.GetGreen(), color.GetBlue());
    }
    /// The index of the nearest colour (squared distance in RGB; the first of
    /// equal ones); 0 for an empty palette.
    uint16_t GetBestIndex(const BitmapColor &color) const;
    bool operator==(const BitmapPalette &) const = default;

private:
    std::vector<BitmapColor> m_entries;
};
