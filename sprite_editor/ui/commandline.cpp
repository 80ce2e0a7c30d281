/*
 * Returns the program's command line texts: its name, a one-line summary, a longer description and
 * what the file argument means.
 */
#include "sprite_editor/ui/commandline.h"

namespace spritemason {

const mason::EditorProgram &commandLineProgram()
{
    // Built once on first call, so the returned reference stays valid.
    static const mason::EditorProgram program{
        "spritemason", "The sprite editor for Game Boy Advance games.",
        "Edits the console's 128 hardware sprites, the 32 KB of sprite memory and the\n"
        "256-entry palette, saved as a .velk project and exported as C. It needs a\n"
        "display (X11 or Wayland).",
        "A sprite project (.velk) to open, as Load opens it."};
    return program;
}

} // namespace spritemason
