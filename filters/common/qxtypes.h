#pragma once

#include "qxexport.h"

#include <cstdint>
#include <vector>

/// A colour as the 32-bit value 0x00RRGGBB.
class Color {
public:
    constexpr Color() = default;
    constexpr explicit Color(uint32_t rgb) : value_(rgb & 0x00FFFFFFu) {}
    constexpr Color(uint8_t red, uint8_t green, uint8_t blue)
        : value_((uint32_t{red} << 16) | (uint32_t{green} << 8) | blue) {}

    constexpr uint8_t GetRed() const { return static_cast<uint8_t>(value_ >> 16); }
    constexpr uint8_t GetGreen() const { return static_cast<uint8_t>(value_ >> 8); }
    constexpr uint8_t GetBlue() const { return static_cast<uint8_t>(value_); }
    constexpr uint32_t GetColor() const { return value_; }
    constexpr bool operator==(const Color&) const = default;

private:
    uint32_t value_ = 0;
};

/// Width and height in pixels.
class Size {
public:
    constexpr Size() = default;
    constexpr Size(int64_t width, int64_t height) : width_(width), height_(height) {}
    constexpr int64_t Width() const { return width_; }
    constexpr int64_t Height() const { return height_; }
    constexpr bool operator==(const Size&) const = default;

private:
    int64_t width_ = 0;
    int64_t height_ = 0;
};

/// A pixel value: either red, green and blue bytes, or a palette index.
class BitmapColor {
public:
    constexpr BitmapColor() = default;
    constexpr BitmapColor(uint8_t red, uint8_t green, uint8_t blue) : red_(red), green_(green), blue_(blue) {}
    /// A palette index.
    constexpr explicit BitmapColor(uint8_t index) : index_(index), isIndex_(true) {}
    constexpr explicit BitmapColor(const Color& color)
        : red_(color.GetRed()), green_(color.GetGreen()), blue_(color.GetBlue()) {}

    constexpr uint8_t GetRed() const { return red_; }
    constexpr uint8_t GetGreen() const { return green_; }
    constexpr uint8_t GetBlue() const { return blue_; }
    constexpr uint8_t GetIndex() const { return index_; }
    constexpr bool IsIndex() const { return isIndex_; }
    constexpr void SetRed(uint8_t v) { red_ = v; }
    constexpr void SetGreen(uint8_t v) { green_ = v; }
    constexpr void SetBlue(uint8_t v) { blue_ = v; }
    constexpr void SetIndex(uint8_t v) { index_ = v; isIndex_ = true; }
    constexpr Color GetColor() const { return Color(red_, green_, blue_); }
    constexpr bool operator==(const BitmapColor&) const = default;

private:
    uint8_t red_ = 0;
    uint8_t green_ = 0;
    uint8_t blue_ = 0;
    uint8_t index_ = 0;
    bool isIndex_ = false;
};

/// The colours of a palette bitmap, index 0 first.
class QXHOST_API BitmapPalette {
public:
    BitmapPalette() = default;
    explicit BitmapPalette(uint16_t entryCount) : entries_(entryCount) {}

    uint16_t GetEntryCount() const { return static_cast<uint16_t>(entries_.size()); }
    /// Keeps the old entries that fit and fills new ones with black.
    void SetEntryCount(uint16_t count) { entries_.resize(count); }
    /// An index beyond the entry count reads as black.
    const BitmapColor& operator[](uint16_t index) const {
        static constexpr BitmapColor kBlack{0, 0, 0};
        return index < entries_.size() ? entries_[index] : kBlack;
    }
    /// Writing beyond the entry count is ignored.
    void SetEntry(uint16_t index, const BitmapColor& color) {
        if (index < entries_.size()) entries_[index] = BitmapColor(color.GetRed(), color.GetGreen(), color.GetBlue());
    }
    /// The index of the nearest colour (squared distance in RGB; the first of
    /// equal ones); 0 for an empty palette.
    uint16_t GetBestIndex(const BitmapColor& color) const;
    bool operator==(const BitmapPalette&) const = default;

private:
    std::vector<BitmapColor> entries_;
};
