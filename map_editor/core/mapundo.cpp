/*
 * Keeps the editor's undo history as commands. Each one holds both sides of a single user action,
 * and MapCommand's undo and redo replay them through apply(false) and apply(true). Paint and Clear
 * Screen hand their cells to the view, which writes and draws only those cells. New resizes the
 * grid and puts the cleared cells back. Properties swaps the name. Load Tiles swaps a whole
 * SheetState snapshot of the sheet and the picker and then redraws the whole map.
 */
#include "map_editor/core/mapundo.h"

#include "map_editor/core/editor.h"

namespace tilemason {

void MapCommand::undo()
{
    apply(false);
}

void MapCommand::redo()
{
    // The first redo is the push of a change already made.
    if (!m_pushed) {
        // The change was made before the push, so applying it here would do it twice. Redos after
        // an undo do replay it.
        m_pushed = true;
        return;
    }
    apply(true);
}

CellsCommand::CellsCommand(Editor &editor, const QString &text, std::vector<CellChange> changes)
    : MapCommand(editor, text), m_changes(std::move(changes))
{}

void CellsCommand::apply(bool forward)
{
    m_editor.view.writeCells(m_changes, forward);
}

NewMapCommand::NewMapCommand(Editor &editor, Layout before, std::vector<CellChange> cleared, Layout after)
    : MapCommand(editor, QStringLiteral("New")), m_before(std::move(before)), m_cleared(std::move(cleared)),
      m_after(std::move(after))
{}

void NewMapCommand::apply(bool forward)
{
    const Layout &layout = forward ? m_after : m_before;
    MapDefines &state = m_editor.state;
    // resize sets every cell to tile 0 at (0, 0). Forward that is the whole new map; backward it
    // is the base that the recorded non-zero cells are written over.
    state.grid.resize(layout.columns, layout.rows);
    if (!forward)
        for (const CellChange &change : m_cleared)
            if (state.grid.contains(change.x, change.y))
                state.grid(change.x, change.y) = change.before;
    // The name changes after the grid, so the layout display (showHistoryLayout) sees the finished
    // map.
    state.MapName = layout.name;
    m_editor.showHistoryLayout();
}

RenameCommand::RenameCommand(Editor &editor, QString before, QString after)
    : MapCommand(editor, QStringLiteral("Properties")), m_before(std::move(before)), m_after(std::move(after))
{}

void RenameCommand::apply(bool forward)
{
    m_editor.state.MapName = forward ? m_after : m_before;
    m_editor.showTitle();
}

SheetState SheetState::capture(const Editor &editor)
{
    const MapDefines &d = editor.state;
    const TilePicker &p = editor.picker;
    SheetState s;
    s.tileSheet = d.tileSheet;
    s.TileFile = d.TileFile;
    s.SheetWidth = d.SheetWidth;
    s.SheetHeight = d.SheetHeight;
    s.SelectedTile = d.SelectedTile;
    s.SelSrcX = d.SelSrcX;
    s.SelSrcY = d.SelSrcY;
    s.CurrentTile = d.CurrentTile;
    s.pickerImage = p.pickerImage;
    s.previewImage = p.previewImage;
    s.Outline = p.Outline;
    s.horizontalScroll = p.horizontalScroll;
    s.verticalScroll = p.verticalScroll;
    s.LastPickX = p.LastPickX;
    s.LastPickY = p.LastPickY;
    s.pickedTileText = p.pickedTileText;
    return s;
}

void SheetState::restore(Editor &editor) const
{
    MapDefines &d = editor.state;
    TilePicker &p = editor.picker;
    d.tileSheet = tileSheet;
    d.TileFile = TileFile;
    d.SheetWidth = SheetWidth;
    d.SheetHeight = SheetHeight;
    d.SelectedTile = SelectedTile;
    d.SelSrcX = SelSrcX;
    d.SelSrcY = SelSrcY;
    d.CurrentTile = CurrentTile;
    // The poll compares the pick with LastSelectedTile to move a block
    // selection; a restored pick is not a move.
    p.LastSelectedTile = SelectedTile;
    p.pickerImage = pickerImage;
    p.previewImage = previewImage;
    p.Outline = Outline;
    p.horizontalScroll = horizontalScroll;
    p.verticalScroll = verticalScroll;
    p.LastPickX = LastPickX;
    p.LastPickY = LastPickY;
    p.pickedTileText = pickedTileText;
    // Both flags are raised because everything they stand for has just been replaced wholesale.
    p.pickerDirty = true;
    p.BlockCornersChanged = true;
}

TileSheetCommand::TileSheetCommand(Editor &editor, SheetState before, SheetState after)
    : MapCommand(editor, QStringLiteral("Load Tiles")), m_before(std::move(before)), m_after(std::move(after))
{}

void TileSheetCommand::apply(bool forward)
{
    (forward ? m_after : m_before).restore(m_editor);
    // Every visible cell takes its pixels from the sheet that was just swapped, so the whole map
    // is redrawn.
    m_editor.RedrawMap();
}

} // namespace tilemason
