#pragma once

#include "sprite_editor/core/importchoice.h"
#include "sprite_editor/core/spritearea.h"
#include "sprite_editor/core/spriteimport.h"

#include "common/image.h"

#include <optional>
#include <string>

namespace spritemason {

class SpriteProject;

// A picture import without a window: everything the window's import command
// gathers with its dialogs, and mason sprite-import with its options. Both
// run it with runImportJob, so the checks and the writing are the same.
struct ImportJob {
    AreaRectangle rectangle; // top-left and bottom-right block
    bool depth256 = false;   // the import's depth, which becomes the project's creation depth
    // The palette bank to select first (its colour 7, as a click on the
    // bank would); nothing keeps the selected colour, as the window does.
    std::optional<int> bank;
    ImportSettings settings;
    mason::Image picture;    // decoded (loadImportPicture)
    bool overwrite = false;  // import over blocks of sprites of the same depth
    std::string projectName; // how the texts name the project
};

// Why a job was refused; each has its text (importRefusalText).
enum class ImportRefusal {
    None,
    NotARectangle, // the corners are not top-left and bottom-right blocks of the grid
                   // (256 colours: whole block pairs)
    BankOutside,   // a bank outside 0..15
    OffsetOutside, // a crop offset past the picture's side minus the area's side
    OtherDepth,    // a block of a sprite of the other depth inside the rectangle
    OverSprites,   // blocks of sprites of the same depth, and the job does not overwrite
    NotRun,        // no picture (or one whose pixels are not all there)
};

// The refusals that come from the job's own values rather than from the
// project: the command line reports them as usage errors.
bool isUsageRefusal(ImportRefusal refusal);

// The rectangle check of an import into the project: NotARectangle,
// OtherDepth, OverSprites (unless overwriting) or None. The window asks it
// before its dialogs, runImportJob again before writing.
ImportRefusal checkImportRectangle(const SpriteProject &project, const AreaRectangle &rectangle, bool depth256,
                                   bool overwrite);

struct ImportJobResult {
    ImportRefusal refusal = ImportRefusal::None;
    std::string text;                     // for the user when refused
    std::optional<ImportOutcome> outcome; // the rendering (with its preview) and what was written
};

// Checks the rectangle's shape, the bank, the crop offsets (crop mode only)
// and the rectangle against the project's sprites, in that order; then sets
// the creation depth, selects the bank and imports as importPicture does. The
// project changes only when the result holds an outcome.
ImportJobResult runImportJob(SpriteProject &project, const ImportJob &job);

// The sentence for a refused job ("P: the area 0:0 overlaps defined sprites
// (--overwrite imports over them)"); empty for None.
std::string importRefusalText(ImportRefusal refusal, const ImportJob &job);

} // namespace spritemason
