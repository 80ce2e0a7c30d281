/*
 * Rules for the map properties dialog's size boxes: the four preset sizes as last grid indices,
 * and the parsing, rounding and checking of custom pixel sizes. Every size is eight pixels per
 * cell, so a last index n shows as (n + 1) * 8 pixels, and a pixel size p gives last index floor(p
 * / 8) - 1. numericValue is the parser that every custom-size function shares.
 */
#include "map_editor/core/propertiesrules.h"

#include <QRegularExpression>

#include <cmath>

namespace tilemason {

const std::array<SizePreset, 4> &sizePresets()
{
    // The numbers are last indices, not counts: 31 means 32 cells of 8 pixels, which is 256
    // pixels.
    static const std::array<SizePreset, 4> presets = {{
        {SizeOption::Size256x256, "256x256", 31, 31},
        {SizeOption::Size512x256, "512x256", 63, 31},
        {SizeOption::Size256x512, "256x512", 31, 63},
        {SizeOption::Size512x512, "512x512", 63, 63},
    }};
    return presets;
}

SizeOption optionForSize(Integer maxX, Integer maxY)
{
    for (const SizePreset &preset : sizePresets()) {
        if (preset.maxX == maxX && preset.maxY == maxY)
            return preset.option;
    }
    return SizeOption::Custom;
}

std::optional<double> numericValue(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString customPixelText(Integer maxIndex)
{
    // Example: last index 63 gives 64 * 8 = 512.
    return QString::number((maxIndex + 1) * 8);
}

QString roundedCustomText(const QString &text)
{
    const std::optional<double> value = numericValue(text);
    if (!value)
        return text;
    // floor lowers toward minus infinity, so -5 becomes -8, not 0.
    const double rounded = std::floor(*value / 8.0) * 8.0;
    // Beyond 2^53 a double no longer holds every whole number; such a size is
    // refused at OK anyway, so the box keeps what was typed.
    if (std::fabs(rounded) > 9007199254740992.0)
        return text;
    return QString::number(static_cast<qint64>(rounded));
}

std::optional<Integer> customLastIndex(const QString &text)
{
    const std::optional<double> value = numericValue(text);
    if (!value)
        return std::nullopt;
    // Example: 100 gives 12 cells and last index 11, while 7 gives 0 cells and is refused.
    const double cells = std::floor(*value / 8.0);
    if (cells < 1.0 || cells > MaxGridCells)
        return std::nullopt;
    return static_cast<Integer>(cells - 1.0);
}

std::optional<QString> customSizeProblem(const QString &widthText, const QString &heightText)
{
    if (!customLastIndex(widthText))
        return QStringLiteral("Invalid map width.");
    if (!customLastIndex(heightText))
        return QStringLiteral("Invalid map height.");
    return std::nullopt;
}

} // namespace tilemason
