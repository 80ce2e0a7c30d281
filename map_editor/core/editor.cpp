#include "editor.h"

#include "tileset.h"

namespace tilemason {

Editor::Editor(Dialogs &dialogs_)
    : dialogs(dialogs_), Picker(State, dialogs_), View(State, Picker.previewImage), Mini(State, View)
{}

void Editor::Start()
{
    State.CurrentTool = PaintTool::NormalPaint;
    State.MapName = QStringLiteral("New");
    Title = QStringLiteral("Tilemason - ") + State.MapName;
    State.Grid.resize(32, 32);
    State.TileSize = 8;
    State.Zoom = 1;
    Picker.load();
    ResetView();
    View.sizeCursorAndBorder();
    View.scrollBarRule(true);
    if (hooks.arrangeWindows)
        hooks.arrangeWindows();
    RedrawMap();
}

void Editor::ResetView()
{
    if (hooks.arrangeWindows)
        hooks.arrangeWindows();
    Title = QStringLiteral("Tilemason - ") + State.MapName;
    // Nothing is sized to the map here (the tile bitmap is kept whole), so
    // only the pixel products are checked: an overflow is reported.
    ScaleBy(State.MaxX(), 8.0 * State.Zoom);
    ScaleBy(State.MaxY(), 8.0 * State.Zoom);
}

void Editor::applyLayout()
{
    View.sizeCursorAndBorder();
    View.scrollBarRule();
}

void Editor::setZoom(int zoom)
{
    State.Zoom = static_cast<Integer>(zoom);
    ResetView();
    View.sizeCursorAndBorder();
    View.horizontalScroll.Enabled = true;
    View.verticalScroll.Enabled = true;
    if (hooks.arrangeWindows)
        hooks.arrangeWindows();
    RedrawMap();
}

void Editor::setTileSize(int size)
{
    State.TileSize = static_cast<Integer>(size);
    applyLayout();
    Picker.resizeOutline();
}

void Editor::ApplyMapLayout()
{
    ResetView();
    applyLayout();
    RedrawMap();
    Picker.resizeOutline();
}

void Editor::applyProperties()
{
    ResetView();
    applyLayout();
    Picker.resizeOutline();
}

bool Editor::loadTileSet(const QString &path)
{
    if (!loadTileBitmap(State, path))
        return false;
    Picker.resetScrollRanges();
    return true;
}

void Editor::pickAfterTileSetLoad()
{
    Picker.clampScrollRanges();
    Picker.RedrawTile();
    Picker.updateblit(Qt::LeftButton, Qt::NoModifier, 0, 0);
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
        const std::optional<QString> path = dialogs.openFile(request);
        if (path && loadTileSet(*path)) {
            pickAfterTileSetLoad();
            RedrawMap();
            State.TileFile = *path;
            loaded = true;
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
    State.PropertiesMode = PropertiesOpening::ByNew;
    ClearMap();
    if (const std::optional<MapPropertiesAnswer> answer = dialogs.mapProperties(propertiesRequest())) {
        State.MapName = answer->mapName;
        State.Grid.resize(answer->maxX + 1, answer->maxY + 1);
    }
    applyProperties();
    RedrawMap();
}

void Editor::showProperties()
{
    // Opened this way the dialog cannot change the size, so only the name is taken.
    State.PropertiesMode = PropertiesOpening::ByProperties;
    const std::optional<MapPropertiesAnswer> answer = dialogs.mapProperties(propertiesRequest());
    if (answer)
        State.MapName = answer->mapName;
    applyProperties();
}

MapPropertiesRequest Editor::propertiesRequest() const
{
    return {State.MapName, State.MaxX(), State.MaxY(), State.PropertiesMode};
}

void Editor::GetInfo()
{
    if (State.MiniMapDirty)
        Mini.DrawMiniMap();
    if (Picker.BlockCornersChanged) {
        Picker.topLeftText = QString::number(State.BlockTopLeft);
        Picker.lowRightText = QString::number(State.BlockLowRight);
        Picker.BlockCornersChanged = false;
    }
    if (hooks.followWindowState)
        hooks.followWindowState();
    if (State.SelectedTile != Picker.LastSelectedTile) {
        if (State.BlockMode) {
            const int difference = State.SelectedTile - Picker.LastSelectedTile;
            State.BlockTopLeft = ScaleBy(State.BlockTopLeft + difference, 1);
            State.BlockLowRight = ScaleBy(State.BlockLowRight + difference, 1);
            Picker.BlockCornersChanged = true;
        }
        Picker.LastSelectedTile = State.SelectedTile;
    }
    if (hooks.placeToolsWindow)
        hooks.placeToolsWindow();
    // The coordinates count 8 x 8 grid cells at both tile sizes, like ScrollX.
    const int cell = 8 * State.Zoom;
    Picker.pointerColumnText = QString::number(SnapDown(State.MouseX, cell) / cell + State.ScrollX);
    Picker.pointerRowText = QString::number(SnapDown(State.MouseY, cell) / cell + State.ScrollY);
    Mini.upkeep();
    Picker.toolText = toolLabel(State.CurrentTool);
}

bool Editor::upkeepPending() const
{
    return State.MiniMapDirty || Picker.BlockCornersChanged || State.ViewChanged || State.ToolsRefresh
        || State.ScrollRequest || State.SelectedTile != Picker.LastSelectedTile;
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
