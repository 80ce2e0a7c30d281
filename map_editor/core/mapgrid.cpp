/*
 * Turns the editor's floating-point pixel arithmetic into signed 16-bit Integers through one
 * rounding and range check, and finds each 8x8 tile's source corner in a sheet from its tile
 * number. Every function here returns through toInteger, so any result outside -32768..32767
 * throws OverflowError instead of wrapping.
 */
#include "map_editor/core/mapgrid.h"

#include <cmath>

namespace tilemason {

namespace {

// Round half to even, then check the signed 16-bit range.
Integer toInteger(double value)
{
    const double rounded = std::nearbyint(value); // default rounding mode: to nearest, ties to even
    // NaN and infinities fail isfinite, so they throw OverflowError as well.
    if (!std::isfinite(rounded) || rounded < -32768.0 || rounded > 32767.0)
        throw OverflowError();
    return static_cast<Integer>(rounded);
}

} // namespace

Integer SnapDown(double value, double step)
{
    const Integer whole = toInteger(value);
    const Integer divisor = toInteger(step);
    if (divisor == 0)
        throw std::domain_error("Division by zero");
    // Example: SnapDown(-13, 8) gives whole -13 and quotient -1, so the result is -8. Negative
    // values move toward zero, not down.
    const int quotient = whole / divisor; // truncates toward zero
    return toInteger(static_cast<double>(quotient) * divisor);
}

int tilesPerRow(int sheetWidth, int tileSize)
{
    return tileSize > 0 ? sheetWidth / tileSize : 0;
}

Integer tileSrcX(int tile, int sheetWidth)
{
    const int perRow = tilesPerRow(sheetWidth, 8);
    if (perRow == 0)
        throw std::domain_error("Division by zero");
    return toInteger(static_cast<double>(tile % perRow) * 8);
}

Integer tileSrcY(int tile, int sheetWidth)
{
    const int perRow = tilesPerRow(sheetWidth, 8);
    if (perRow == 0)
        throw std::domain_error("Division by zero");
    return toInteger(static_cast<double>(tile / perRow) * 8);
}

Integer ScaleBy(double value, double factor)
{
    return toInteger(value * factor);
}

} // namespace tilemason
