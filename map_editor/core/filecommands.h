#pragma once

#include <QString>

namespace tilemason {

class Editor;

// The main window's file commands. Each asks and reports through the editor's
// Dialogs, so they run the same behind real windows and in tests.

// "&Save": asks for a file name (preset with MapName) and writes the map file.
// Needs a loaded tile sheet. A failed write leaves any previous file untouched.
// Returns whether the map was saved (the map then counts as unchanged).
bool SaveMap(Editor &editor);

// Before New, Load and Exit: a changed map asks "Save changes to NAME?".
// Save runs "&Save"; Discard goes on; Cancel stops. Returns whether the
// command may go on (at once for an unchanged map).
bool saveChangesFirst(Editor &editor);

// "&Load": first asks about unsaved changes, then asks for a map file and loads it with its tile sheet. The map,
// the tile sheet and the name are replaced only when everything could be read;
// otherwise the previous map stays and is redrawn.
void LoadMap(Editor &editor);

// Loads the map at path as "&Load" does once its dialog has answered; for a
// file named on the command line. As the user chose the file without a
// dialog, a map that cannot be read is reported ("... could not be loaded: ")
// rather than passed over silently; the previous map stays and is redrawn.
// Returns whether the map was loaded.
bool loadMapFromPath(Editor &editor, const QString &path);

// "Export to C": asks for a .c file (preset with the array name) and writes
// the map's tile numbers as one const u8 array.
void exportC(Editor &editor);

// "Export to Bitmap": saves the view as drawn to <start directory>/<name>.bmp
// without asking; says so when the file cannot be written.
void exportBitmap(Editor &editor);

} // namespace tilemason
