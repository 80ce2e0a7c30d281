#pragma once

#include "map_editor/core/dialogs.h"
#include "map_editor/core/mapdefines.h"
#include "map_editor/core/mapview.h"
#include "map_editor/core/minimap.h"
#include "map_editor/core/tilepicker.h"

#include <QString>
#include <QUndoStack>

#include <functional>

namespace tilemason {

// Everything tilemason's windows share, with the commands and the upkeep that
// need more than one of its parts. The windows hand it their placement work
// through the hooks and show what it holds.
class Editor {
public:
    explicit Editor(Dialogs &dialogs);
    Editor(const Editor &) = delete;
    Editor &operator=(const Editor &) = delete;

    MapDefines state;
    Dialogs &dialogs;
    TilePicker picker;
    MapView view;
    MiniMap miniMap;
    QString title;
    // The undo history: paint strokes, Clear Screen, New, Properties and Load
    // Tiles. Its clean state marks the map as loaded, saved or created.
    QUndoStack history;

    // Window work the core cannot do itself; each may be left empty.
    struct Hooks {
        std::function<void()> arrangeWindows;    // show and place both windows
        std::function<void()> followWindowState; // minimise or restore the tool window with the main one
        std::function<void()> placeToolsWindow;  // keep the tool window at the main window's right edge
        std::function<void()> showNow;           // show what the editor holds before a dialog opens
    } hooks;

    // Start-up: defaults, 32 x 32 grid, view reset, tool window load, first redraw.
    void Start();
    // Shows and places both windows, sets the title and checks that the
    // map's pixel extent at the zoom fits the 16-bit range.
    void ResetView();
    // cellCursor and mapFrame sizes, then the scroll-bar rule.
    void applyLayout();
    // Zoom x1..x4.
    void setZoom(int zoom);
    // TileSize 8x8 / 16x16.
    void setTileSize(int size);
    void RedrawMap() { view.RedrawMap(); }
    // Clear Screen, one step of the history.
    void ClearMap();
    // The last step of loading a map.
    void ApplyMapLayout();
    // What New and Properties do once the properties dialog has closed:
    // view reset, cursor, frame, scroll-bar rule, and the picker outline.
    void applyProperties();
    // "&New": clears the map and shows it cleared, asks for the new map's
    // name and size, and makes the grid anew (at the old size when the dialog
    // is cancelled). One step of the history, also when cancelled.
    void NewMap();
    // "&Properties": asks for the map's name; the size stays.
    void showProperties();
    // The "&Normal Paint" command.
    void normalPaint() { state.CurrentTool = PaintTool::NormalPaint; }

    // Pointer up over the map view: ends a paint stroke, which becomes one
    // step of the history.
    void pointerUp(Qt::MouseButtons button);
    // Makes the stroke painted so far a step of the history (a command or an
    // undo in the middle of a drag ends the stroke first).
    void endStroke();
    void undo();
    void redo();
    // Whether the map changed since it was loaded, saved or created.
    bool documentChanged() const { return !history.isClean(); }
    // A map loaded or made anew starts a new history, unchanged.
    void startHistory();
    // What undoing or redoing New shows: title, view layout, full redraw.
    void showHistoryLayout();
    // The title from the map name.
    void showTitle();

    // Load Tiles: asks for a file and loads it, or says why not.
    void loadTiles();
    // Loads the tile sheet at path into the state and resets the picker's
    // scroll ranges; false (state unchanged) when it cannot be read.
    bool loadTileSheet(const QString &path);
    // After a tile sheet load: clamp the picker ranges, redraw the picker and
    // pick its top-left tile.
    void pickAfterTileSheetLoad();

    // The main window's upkeep: scroll ranges and the mini map's scroll request.
    bool ChangeValue() { return view.ChangeValue(); }
    // The tool window's upkeep: redraws the mini map when the map was drawn
    // into, rewrites the block corner texts, follows the main window's state
    // and place, moves the block corners with a replayed pick, and updates the
    // pointer cell, the view rectangle and the tool's label.
    void GetInfo();
    // Runs the upkeep of both windows until no flag asks for more; the windows
    // call it once after every event that may have set a flag.
    void settle();
    // True while a flag asks for upkeep.
    bool upkeepPending() const;

private:
    MapPropertiesRequest propertiesRequest() const;
};

} // namespace tilemason
