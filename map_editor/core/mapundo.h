#pragma once

#include "map_editor/core/mapdefines.h"
#include "map_editor/core/scrollbar.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QUndoCommand>

#include <vector>

namespace tilemason {

class Editor;

// The editor's history keeps at most this many steps; older ones are dropped.
constexpr int HistoryLimit = 500;

// One cell a command changed: where, what it held and what it holds.
struct CellChange {
    int x = 0;
    int y = 0;
    MapCell before;
    MapCell after;
};

// Every command is pushed after its change has been made, so its first redo
// (which QUndoStack::push runs) does nothing.
class MapCommand : public QUndoCommand {
public:
    MapCommand(Editor &editor, const QString &text) : QUndoCommand(text), m_editor(editor) {}
    void undo() final;
    void redo() final;

protected:
    virtual void apply(bool forward) = 0;
    Editor &m_editor;

private:
    bool m_pushed = false;
};

// A paint stroke ("Paint") or Clear Screen ("Clear Screen"): only the cells
// it changed, each with its old and new contents. Undo and redo draw just
// those cells, as painting does, and let the mini map redraw.
class CellsCommand : public MapCommand {
public:
    CellsCommand(Editor &editor, const QString &text, std::vector<CellChange> changes);
    const std::vector<CellChange> &changes() const { return m_changes; }

protected:
    void apply(bool forward) override;

private:
    std::vector<CellChange> m_changes;
};

// New: the old size, name and every cell that was not tile 0 at (0, 0) (all
// others the new map has anyway), and the new size and name. The grid is
// made anew in both directions.
class NewMapCommand : public MapCommand {
public:
    struct Layout {
        int columns = 0;
        int rows = 0;
        QString name;
    };
    NewMapCommand(Editor &editor, Layout before, std::vector<CellChange> cleared, Layout after);

protected:
    void apply(bool forward) override;

private:
    Layout m_before;
    std::vector<CellChange> m_cleared;
    Layout m_after;
};

// Properties: the map's old and new name.
class RenameCommand : public MapCommand {
public:
    RenameCommand(Editor &editor, QString before, QString after);

protected:
    void apply(bool forward) override;

private:
    QString m_before;
    QString m_after;
};

// What Load Tiles replaces: the sheet (its pixels are shared, not copied)
// and the pick, with the picker's pictures and scroll bars that show it.
struct SheetState {
    QImage tileSheet;
    QString TileFile;
    Integer SheetWidth = 0;
    Integer SheetHeight = 0;
    Integer SelectedTile = -1;
    Integer SelSrcX = 0;
    Integer SelSrcY = 0;
    Integer CurrentTile = 0;
    QImage pickerImage;
    QImage previewImage;
    QRect Outline;
    ScrollBar horizontalScroll;
    ScrollBar verticalScroll;
    float LastPickX = 0;
    float LastPickY = 0;
    QString pickedTileText;

    static SheetState capture(const Editor &editor);
    void restore(Editor &editor) const;
};

// Load Tiles ("Load Tiles"): the sheet and pick before and after.
class TileSheetCommand : public MapCommand {
public:
    TileSheetCommand(Editor &editor, SheetState before, SheetState after);

protected:
    void apply(bool forward) override;

private:
    SheetState m_before;
    SheetState m_after;
};

} // namespace tilemason
