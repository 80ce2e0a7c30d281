/*
 * Supplies the shared editor command-line code with the program's name, one-line summary, longer
 * description and the meaning of the FILE argument, built once on first call and returned by
 * reference.
 */
#include "map_editor/ui/commandline.h"

namespace tilemason {

const mason::EditorProgram &commandLineProgram()
{
    static const mason::EditorProgram program{
        "tilemason", "The tile map editor for Game Boy Advance games.",
        "Paints 8 x 8 tiles from a tile sheet into a map, saves it as a .map file and\n"
        "exports it as C or as a bitmap; a tool window beside the map holds the tile\n"
        "picker and the mini map. It needs a display (X11 or Wayland).",
        "A map (.map) to open, as File > Load opens it."};
    return program;
}

} // namespace tilemason
