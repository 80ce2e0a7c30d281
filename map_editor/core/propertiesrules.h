#pragma once

#include "map_editor/core/mapdefines.h"

#include <QString>

#include <array>
#include <optional>

namespace tilemason {

// The five size choices of the map properties dialog.
enum class SizeOption { Size256x256, Size512x256, Size256x512, Size512x512, Custom };

struct SizePreset {
    SizeOption option;
    const char *caption;
    Integer maxX;
    Integer maxY;
};

// The four fixed sizes: 256x256, 512x256, 256x512, 512x512 pixels.
const std::array<SizePreset, 4> &sizePresets();

// The preset whose last indices are (maxX, maxY), or Custom.
SizeOption optionForSize(Integer maxX, Integer maxY);

// A text is numeric when all of it, blanks around it aside, is one decimal
// number (sign, fraction and exponent allowed); an empty text is not.
std::optional<double> numericValue(const QString &text);

// The map size in pixels that a custom box shows for a last index.
QString customPixelText(Integer maxIndex);

// What a custom box shows after losing focus: the number lowered to a multiple
// of 8 (100 -> 96, 12.9 -> 8). A text that is not a number stays as typed, so
// that OK can report it.
QString roundedCustomText(const QString &text);

// The last index that a custom pixel size gives, if the size is numeric and
// makes 1 to MaxGridCells cells; anything else counts as an invalid number.
std::optional<Integer> customLastIndex(const QString &text);

// The dialog's ValidateInfo: the message for the first custom box (width
// first) that does not hold a usable size, or nothing when both do.
std::optional<QString> customSizeProblem(const QString &widthText, const QString &heightText);

} // namespace tilemason
