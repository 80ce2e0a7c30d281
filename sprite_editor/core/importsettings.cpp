/*
 * Holds the import settings dialog's values apart from its widgets, formats its labels, and places
 * the preview picture inside its control. Each handler of ImportSettingsState updates one value,
 * clamps it into its range and reports whether the preview must render again. rendered feeds the
 * picture's size back so the crop offset ranges follow it, and settings collects the values for
 * the import. The pan helpers work one axis at a time: they clamp the pan, and centre a rendering
 * that is smaller than the control.
 */
#include "sprite_editor/core/importsettings.h"

#include <algorithm>

namespace spritemason {

QString importAreaSizeLabel(QSize area)
{
    return QStringLiteral("Import Area Size: %1x%2").arg(area.width()).arg(area.height());
}

QString imageSizeText(std::optional<QSize> picture)
{
    if (!picture)
        return QStringLiteral("Image Size: unknown");
    return QStringLiteral("Image Size: %1x%2").arg(picture->width()).arg(picture->height());
}

QString imageColoursText(std::optional<int> distinct)
{
    if (!distinct)
        return QStringLiteral("Image colours: unknown");
    return QStringLiteral("Image colours: %1").arg(*distinct);
}

ImportSettingsState::ImportSettingsState(bool depth256, QSize area) : m_depth256(depth256), m_area(area)
{
    // The colour count starts at the highest count the depth's palette reach allows, with 1 as the
    // lowest.
    const int largest = paletteReach(depth256) - 1;
    m_colours = m_previewColours = largest;
    m_coloursRange = {1, largest};
}

bool ImportSettingsState::crop()
{
    // Mode, aspect and offset changes always ask for a new rendering.
    m_mode = PlacementMode::Crop;
    return true;
}

bool ImportSettingsState::scale()
{
    m_mode = PlacementMode::Scale;
    return true;
}

bool ImportSettingsState::setKeepAspect(bool keep)
{
    m_keepAspect = keep;
    return true;
}

bool ImportSettingsState::offsetXEdited(std::optional<int> value)
{
    // Text that is not a number sets the range minimum; any number is clamped into the range set
    // by the last rendering.
    m_x = m_xRange.clamp(value.value_or(m_xRange.minimum));
    return true;
}

bool ImportSettingsState::offsetYEdited(std::optional<int> value)
{
    m_y = m_yRange.clamp(value.value_or(m_yRange.minimum));
    return true;
}

bool ImportSettingsState::offsetXSpun(int value)
{
    return offsetXEdited(value);
}

bool ImportSettingsState::offsetYSpun(int value)
{
    return offsetYEdited(value);
}

bool ImportSettingsState::setCount(int count)
{
    m_colours = m_coloursRange.clamp(count);
    // A new rendering is asked for only when the accepted count differs from the one the preview
    // last used; a typed count that the clamp turns back into the current value renders nothing.
    const bool changed = m_previewColours != m_colours;
    m_previewColours = m_colours;
    return changed;
}

void ImportSettingsState::applyStart(int start)
{
    m_start = start;
    // A different start changes which counts fit after it, so the count range is recomputed here.
    m_coloursRange = colourCountRange(m_depth256, start);
}

bool ImportSettingsState::startEdited(std::optional<int> value)
{
    // A start below 1 (0, negative or no number) would let the slots reach
    // entry 256 or the next bank; it counts as 1.
    const SpinRange range = startRange();
    applyStart(range.clamp(value.value_or(range.minimum)));
    // The current count is clamped into the new range; the return asks for a rendering only when
    // that changed the count, not for the start change alone.
    return setCount(m_colours);
}

bool ImportSettingsState::startSpun(int value)
{
    // Spinning to the palette reach or past it is ignored, leaving the start and the count
    // untouched.
    if (value >= paletteReach(m_depth256))
        return false;
    return startEdited(value);
}

bool ImportSettingsState::coloursEdited(std::optional<int> value)
{
    // Text that is not a number gives the lowest count of the current range.
    return setCount(value.value_or(m_coloursRange.minimum));
}

bool ImportSettingsState::coloursSpun(int value)
{
    // A spin always renders again, even when the count stayed the same.
    setCount(value);
    return true;
}

void ImportSettingsState::rendered(const ImportRendering &rendering)
{
    m_pictureSize = QSize(rendering.picture.width, rendering.picture.height);
    m_distinct = rendering.reduction.distinct;
    // The offset ranges depend on the picture's size against the area, so they are only known
    // after a rendering; offsets set earlier are pulled into them.
    m_xRange = offsetRange(rendering.picture.width, m_area.width());
    m_yRange = offsetRange(rendering.picture.height, m_area.height());
    m_x = m_xRange.clamp(m_x);
    m_y = m_yRange.clamp(m_y);
}

ImportSettings ImportSettingsState::settings() const
{
    ImportSettings settings;
    settings.mode = m_mode;
    settings.keepAspect = m_keepAspect;
    settings.offsetX = m_x;
    settings.offsetY = m_y;
    settings.startIndex = m_start;
    settings.colours = m_colours;
    return settings;
}

namespace {

int clampPanAxis(int rendering, int control, int pan)
{
    // The pan reaches rendering - control at most: a 300-pixel rendering in a 200-pixel control
    // clamps a pan of 150 to 100, and the pan is 0 whenever the rendering fits.
    return rendering > control ? std::clamp(pan, 0, rendering - control) : 0;
}

int originAxis(int rendering, int control, int pan)
{
    // A smaller rendering is centred, so 100 pixels in a 200-pixel control start at 50; a larger
    // one starts at minus the clamped pan, -100 in the example above.
    if (rendering <= control)
        return (control - rendering) / 2;
    return -clampPanAxis(rendering, control, pan);
}

} // namespace

QPoint clampPreviewPan(QSize rendering, QSize control, QPoint pan)
{
    return {clampPanAxis(rendering.width(), control.width(), pan.x()),
            clampPanAxis(rendering.height(), control.height(), pan.y())};
}

QPoint previewOrigin(QSize rendering, QSize control, QPoint pan)
{
    return {originAxis(rendering.width(), control.width(), pan.x()),
            originAxis(rendering.height(), control.height(), pan.y())};
}

} // namespace spritemason
