#pragma once

namespace spritemason {

// What the user chooses for a picture import. Apart from the import itself
// so that the one message interface can ask for the settings without knowing
// how an import runs.

enum class PlacementMode { Crop = 0, Scale = 1 };

// What the settings dialog holds when Import is pressed.
struct ImportSettings {
    PlacementMode mode = PlacementMode::Crop;
    bool keepAspect = false; // scale mode only
    int offsetX = 0;         // crop mode: picture pixels from the left edge
    int offsetY = 0;         // crop mode: picture pixels up from the bottom edge
    int startIndex = 1;      // first palette index (within the bank in 16 colours)
    int colours = 255;       // colours to use; clamped to what the start allows
};

} // namespace spritemason
