#include "map_editor/core/editor.h"

#include "map_editor/core/mapundo.h"
#include "map_editor/core/tilesheet.h"

namespace tilemason {

namespace {

// The cells that clearing changes: all but those already tile 0 at (0, 0).
std::vector<CellChange> cellsToClear(const MapGrid &grid)
{
    std::vector<CellChange> changes;
    for (int y = 0; y < grid.rows(); ++y)
        for (int x = 0; x < grid.columns(); ++x) {
            const MapCell &cell = grid(x, y);
            if (cell.SrcX != 0 || cell.SrcY != 0 || cell.Tile != 0)
                changes.push_back({x, y, cell, MapCell{}});
        }
    return changes;
}

} // namespace

Editor::Editor(Dialogs &dialogs_)
    : dialogs(dialogs_), picker(state, dialogs_), view(state, picker.previewImage), miniMap(state, view)
{
    history.setUndoLimit(HistoryLimit);
}

void Editor::Start()
{
    state.CurrentTool = PaintTool::NormalPaint;
    state.MapName = QStringLiteral("New");
    title = QStringLiteral("Tilemason - ") + state.MapName;
    state.grid.resize(32, 32);
    state.TileSize = 8;
    state.Zoom = 1;
    picker.load();
    ResetView();
    view.sizeCursorAndBorder();
    view.scrollBarRule(true);
    if (hooks.arrangeWindows)
        hooks.arrangeWindows();
    RedrawMap();
    startHistory();
}

void Editor::ResetView()
{
    if (hooks.arrangeWindows)
        hooks.arrangeWindows();
    title = QStringLiteral("Tilemason - ") + state.MapName;
    // Nothing is sized to the map here (the tile sheet is kept whole), so
    // only the pixel products are checked: an overflow is reported.
    ScaleBy(state.MaxX(), 8.0 * state.Zoom);
    ScaleBy(state.MaxY(), 8.0 * state.Zoom);
}

void Editor::applyLayout()
{
    view.sizeCursorAndBorder();
    view.scrollBarRule();
}

void Editor::setZoom(int zoom)
{
    state.Zoom = static_cast<Integer>(zoom);
    ResetView();
    view.sizeCursorAndBorder();
    view.horizontalScroll.Enabled = true;
    view.verticalScroll.Enabled = true;
    if (hooks.arrangeWindows)
        hooks.arrangeWindows();
    RedrawMap();
}

void Editor::setTileSize(int size)
{
    state.TileSize = static_cast<Integer>(size);
    applyLayout();
    picker.resizeOutline();
}

void Editor::ClearMap()
{
    endStroke();
    std::vector<CellChange> changes = cellsToClear(state.grid);
    view.ClearMap();
    if (!changes.empty())
        history.push(new CellsCommand(*this, QStringLiteral("Clear Screen"), std::move(changes)));
}

void Editor::pointerUp(Qt::MouseButtons button)
{
    view.pointerUp(button);
    if (button == Qt::LeftButton)
        endStroke();
}

void Editor::endStroke()
{
    std::vector<CellChange> changes = view.takeStroke();
    if (!changes.empty())
        history.push(new CellsCommand(*this, QStringLiteral("Paint"), std::move(changes)));
}

void Editor::undo()
{
    endStroke();
    history.undo();
}

void Editor::redo()
{
    endStroke();
    history.redo();
}

void Editor::startHistory()
{
    view.discardStroke();
    history.clear();
    history.setClean();
}

void Editor::showTitle()
{
    title = QStringLiteral("Tilemason - ") + state.MapName;
}

void Editor::showHistoryLayout()
{
    showTitle();
    applyLayout();
    RedrawMap();
}

void Editor::ApplyMapLayout()
{
    ResetView();
    applyLayout();
    RedrawMap();
    picker.resizeOutline();
}

void Editor::applyProperties()
{
    ResetView();
    applyLayout();
    picker.resizeOutline();
}

bool Editor::loadTileSheet(const QString &path)
{
    if (!tilemason::loadTileSheet(state, path))
        return false;
    picker.resetScrollRanges();
    return true;
}

void Editor::pickAfterTileSheetLoad()
{
    picker.clampScrollRanges();
    picker.RedrawTile();
    picker.updateblit(Qt::LeftButton, Qt::NoModifier, 0, 0);
}

void Editor::loadTiles()
{
    // A cancelled dialog gets the same message as a file that cannot be read.
    bool loaded = false;
    try {
        FileRequest request;
        request.title = QStringLiteral("Open Tiles");
        request.filters = {{QStringLiteral("BMP files (*.bmp)"), {QStringLiteral("*.bmp")}},
                           {QStringLiteral("All Files (*.*)"), {QStringLiteral("*.*")}}};
        request.defaultExtension = QStringLiteral("bmp");
        // The dialog takes any name; one that cannot be read is reported below.
        request.fileMustExist = false;
        endStroke();
        SheetState before = SheetState::capture(*this);
        const std::optional<QString> path = dialogs.openFile(request);
        if (path && loadTileSheet(*path)) {
            pickAfterTileSheetLoad();
            RedrawMap();
            state.TileFile = *path;
            loaded = true;
            history.push(new TileSheetCommand(*this, std::move(before), SheetState::capture(*this)));
        }
    } catch (const std::exception &) {}
    if (!loaded)
        dialogs.inform(QStringLiteral("Tiles were not found or could not be properly loaded"),
                       QStringLiteral("Tilemason"), MessageIcon::Critical);
}

void Editor::NewMap()
{
    // The map is cleared before the dialog, so even Cancel leaves it cleared
    // (at its old size); OK makes the grid anew at the size chosen.
    // The main view shows the cleared map while the dialog is open, so what
    // Cancel leaves is what the user sees; undo brings the old map back.
    endStroke();
    state.PropertiesMode = PropertiesOpening::ByNew;
    NewMapCommand::Layout before{state.grid.columns(), state.grid.rows(), state.MapName};
    std::vector<CellChange> cleared = cellsToClear(state.grid);
    view.ClearMap();
    if (hooks.showNow)
        hooks.showNow();
    if (const std::optional<MapPropertiesAnswer> answer = dialogs.mapProperties(propertiesRequest())) {
        state.MapName = answer->mapName;
        state.grid.resize(answer->maxX + 1, answer->maxY + 1);
    }
    NewMapCommand::Layout after{state.grid.columns(), state.grid.rows(), state.MapName};
    history.push(new NewMapCommand(*this, std::move(before), std::move(cleared), std::move(after)));
    applyProperties();
    RedrawMap();
}

void Editor::showProperties()
{
    // Opened this way the dialog cannot change the size, so only the name is taken.
    endStroke();
    state.PropertiesMode = PropertiesOpening::ByProperties;
    const std::optional<MapPropertiesAnswer> answer = dialogs.mapProperties(propertiesRequest());
    if (answer && answer->mapName != state.MapName) {
        history.push(new RenameCommand(*this, state.MapName, answer->mapName));
        state.MapName = answer->mapName;
    }
    applyProperties();
}

MapPropertiesRequest Editor::propertiesRequest() const
{
    return {state.MapName, state.MaxX(), state.MaxY(), state.PropertiesMode};
}

void Editor::GetInfo()
{
    if (state.MiniMapDirty)
        miniMap.DrawMiniMap();
    if (picker.BlockCornersChanged) {
        picker.topLeftText = QString::number(state.BlockTopLeft);
        picker.lowRightText = QString::number(state.BlockLowRight);
        picker.BlockCornersChanged = false;
    }
    if (hooks.followWindowState)
        hooks.followWindowState();
    if (state.SelectedTile != picker.LastSelectedTile) {
        if (state.BlockMode) {
            const int difference = state.SelectedTile - picker.LastSelectedTile;
            state.BlockTopLeft = ScaleBy(state.BlockTopLeft + difference, 1);
            state.BlockLowRight = ScaleBy(state.BlockLowRight + difference, 1);
            picker.BlockCornersChanged = true;
        }
        picker.LastSelectedTile = state.SelectedTile;
    }
    if (hooks.placeToolsWindow)
        hooks.placeToolsWindow();
    // The coordinates count 8 x 8 grid cells at both tile sizes, like ScrollX.
    const int cell = 8 * state.Zoom;
    picker.pointerColumnText = QString::number(SnapDown(state.MouseX, cell) / cell + state.ScrollX);
    picker.pointerRowText = QString::number(SnapDown(state.MouseY, cell) / cell + state.ScrollY);
    miniMap.upkeep();
    picker.toolText = toolLabel(state.CurrentTool);
}

bool Editor::upkeepPending() const
{
    return state.MiniMapDirty || picker.BlockCornersChanged || state.ViewChanged || state.ToolsRefresh
        || state.scrollRequest || state.SelectedTile != picker.LastSelectedTile;
}

void Editor::settle()
{
    // Each pass runs both windows' upkeep once; a few passes always drain the
    // flags (a pass can leave at most the corner boxes for the next one).
    for (int pass = 0; pass < 4; ++pass) {
        ChangeValue();
        GetInfo();
        if (!upkeepPending())
            break;
    }
}

} // namespace tilemason
