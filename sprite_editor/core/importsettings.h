#pragma once

#include "sprite_editor/core/spriteimport.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

namespace spritemason {

// The dialog's labels.
QString importAreaSizeLabel(QSize area);               // "Import Area Size: %dx%d"
QString imageSizeText(std::optional<QSize> picture);   // "Image Size: %dx%d" or "... unknown"
QString imageColoursText(std::optional<int> distinct); // "Image colours: %d" or "... unknown"

// The rules of the import settings dialog, without widgets: the values and
// ranges of its spin/edit pairs, which controls are enabled, and when the
// preview must render again. The dialog shows these values and forwards each
// event to the matching handler; a handler returning true asks for a new
// rendering (renderImport with settings() and previewColours()).
//
// Typed texts arrive as numbers, or nothing when the text is not a number.
class ImportSettingsState {
public:
    ImportSettingsState(bool depth256, QSize area);

    bool depth256() const { return m_depth256; }
    QSize area() const { return m_area; }

    // Import mode.
    PlacementMode mode() const { return m_mode; }
    bool keepAspect() const { return m_keepAspect; }
    bool keepAspectEnabled() const { return m_mode == PlacementMode::Scale; }
    bool offsetsEnabled() const { return m_mode == PlacementMode::Crop; }

    // Spin values and their ranges.
    int startIndex() const { return m_start; }
    SpinRange startRange() const { return startIndexRange(m_depth256); }
    int colours() const { return m_colours; }
    SpinRange coloursRange() const { return m_coloursRange; }
    int offsetX() const { return m_x; }
    int offsetY() const { return m_y; }
    SpinRange xRange() const { return m_xRange; }
    SpinRange yRange() const { return m_yRange; }
    // The count the preview renders with; it follows every accepted change
    // of the count, so what Import writes matches the preview.
    int previewColours() const { return m_previewColours; }

    // Labels: "Import Area Size: %dx%d", "Image Size: ..." and
    // "Image colours: ..." ("unknown" until the first rendering).
    QString areaLabel() const { return importAreaSizeLabel(m_area); }
    QString imageSizeLabel() const { return imageSizeText(m_pictureSize); }
    QString imageColoursLabel() const { return imageColoursText(m_distinct); }

    // Handlers; true means render again.
    bool crop();
    bool scale();
    bool setKeepAspect(bool keep);
    bool offsetXEdited(std::optional<int> value);
    bool offsetYEdited(std::optional<int> value);
    bool offsetXSpun(int value);
    bool offsetYSpun(int value);
    bool startEdited(std::optional<int> value);
    bool startSpun(int value);
    bool coloursEdited(std::optional<int> value);
    bool coloursSpun(int value);

    // After a rendering: the labels and the crop offset ranges follow the
    // picture (offsets already set are clamped into the new ranges).
    void rendered(const ImportRendering &rendering);

    // What Import hands to importPicture.
    ImportSettings settings() const;

private:
    void applyStart(int start);
    bool setCount(int count);

    bool m_depth256 = false;
    QSize m_area;
    PlacementMode m_mode = PlacementMode::Crop;
    bool m_keepAspect = false;
    int m_start = 1;
    int m_colours = 15;
    int m_previewColours = 15;
    SpinRange m_coloursRange;
    int m_x = 0;
    int m_y = 0;
    SpinRange m_xRange;
    SpinRange m_yRange;
    std::optional<QSize> m_pictureSize;
    std::optional<int> m_distinct;
};

// The preview control shows the rendering (W x H) in a fixed control: on an
// axis where the rendering is smaller it is centred, where it is larger the
// visible part starts at the pan offset, which a drag moves and which stays
// within 0..(rendering side - control side) so that every pixel can be
// brought into view.
QPoint clampPreviewPan(QSize rendering, QSize control, QPoint pan);
// Where the rendering's top-left corner goes in the control.
QPoint previewOrigin(QSize rendering, QSize control, QPoint pan);

} // namespace spritemason
