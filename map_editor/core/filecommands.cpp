/*
 * Runs the main window's file commands on an Editor: saving, the unsaved-changes prompt, loading
 * from a dialog or a given path, and the C and bitmap exports. Each command reports only through
 * the editor's dialogs. Save and C export turn every failure into an exception that ends in the
 * same single message, including a cancelled dialog, an output that is the tile sheet, or a failed
 * write. Both load paths finish through showLoadedMap, so a dialog load and a command-line load
 * leave the editor alike.
 */
#include "map_editor/core/filecommands.h"

#include "common/samefile.h"
#include "map_editor/core/bitmapexport.h"
#include "map_editor/core/cexport.h"
#include "map_editor/core/editor.h"
#include "map_editor/core/qtmapfile.h"

#include <stdexcept>

namespace tilemason {

namespace {

const QString ProgramTitle = QStringLiteral("Tilemason");

// Save and Load share this request: .map files are offered first, with a catch-all filter and
// "map" as the default extension.
FileRequest mapFileRequest()
{
    FileRequest request;
    request.title = QStringLiteral("Open Map");
    request.filters = {{QStringLiteral("Map files (*.map)"), {QStringLiteral("*.map")}},
                       {QStringLiteral("All Files (*.*)"), {QStringLiteral("*.*")}}};
    request.defaultExtension = QStringLiteral("map");
    return request;
}

// Every command that needs tiles refuses while none is picked.
bool tileSheetLoaded(Editor &editor, const QString &refusal)
{
    // SelectedTile stays -1 until a tile sheet is loaded, so it also serves as the loaded-sheet
    // test.
    if (editor.state.SelectedTile != -1)
        return true;
    editor.dialogs.inform(refusal, ProgramTitle, MessageIcon::None);
    return false;
}

// The last steps of a load that could read everything.
void showLoadedMap(Editor &editor, const LoadedMap &map)
{
    applyLoadedMap(editor.state, map);
    // The picker's ranges are reset before pickAfterTileSheetLoad clamps them and picks the
    // top-left tile.
    editor.picker.resetScrollRanges();
    editor.pickAfterTileSheetLoad();
    editor.ApplyMapLayout();
    // The history restarts last, so the freshly shown map counts as unchanged.
    editor.startHistory();
}

} // namespace

bool SaveMap(Editor &editor)
{
    // A drag in progress is ended first, so its stroke is in the saved map and in the history that
    // setClean marks.
    editor.endStroke();
    if (!tileSheetLoaded(editor, QStringLiteral("Load a TileSet First")))
        return false;
    // A cancelled dialog is reported like a failed write.
    const auto notSaved = [&editor] {
        editor.RedrawMap();
        editor.dialogs.inform(QStringLiteral(" Map was not saved"), ProgramTitle, MessageIcon::Critical);
    };
    try {
        FileRequest request = mapFileRequest();
        request.defaultName = editor.state.MapName;
        const std::optional<QString> chosen = editor.dialogs.saveFile(request);
        if (!chosen) {
            notSaved();
            return false;
        }
        const QString &path = *chosen;
        // The name changes before the write, as the title bar shows it only
        // after the next view reset.
        // The tile sheet is the one file the editor keeps reading from: a map
        // saved over it would destroy it.
        if (mason::findOutputClash({editor.state.TileFile.toStdString()}, {path.toStdString()}))
            throw std::runtime_error("the output is the tile sheet");
        editor.state.MapName = QString::fromStdString(fileNameOfPath(path.toStdString()));
        mason::Error error;
        // A failed write is thrown so that it ends in the same message as a cancel or a clash.
        if (!saveMapFile(path.toStdString(), mapDocument(editor.state), &error))
            throw std::runtime_error(error);
        // The clean state moves here only after a successful write, so documentChanged turns false
        // only then.
        editor.history.setClean();
        editor.dialogs.inform(path + QStringLiteral(" was succesfully saved"), ProgramTitle, MessageIcon::None);
        return true;
    } catch (const std::exception &) {
        notSaved();
    }
    return false;
}

bool saveChangesFirst(Editor &editor)
{
    editor.endStroke();
    if (!editor.documentChanged())
        return true;
    switch (editor.dialogs.askToSaveChanges(editor.state.MapName, ProgramTitle)) {
    // A save that fails or is cancelled returns false, so the command that asked stops as well.
    case MessageAnswer::Save: return SaveMap(editor);
    case MessageAnswer::Discard: return true;
    // Any other answer, such as Cancel, stops the command.
    default: return false;
    }
}

void LoadMap(Editor &editor)
{
    // Cancelling here, or a failed save, keeps the current map without opening the file dialog.
    if (!saveChangesFirst(editor))
        return;
    std::optional<LoadedMap> map;
    // A cancelled dialog leaves map empty and takes the same path as an unreadable file.
    if (const std::optional<QString> path = editor.dialogs.openFile(mapFileRequest()))
        map = loadMapFile(*path, nullptr);
    if (!map) {
        // A failed load shows no message and leaves the previous map.
        editor.RedrawMap();
        return;
    }
    showLoadedMap(editor, *map);
}

bool loadMapFromPath(Editor &editor, const QString &path)
{
    mason::Error error;
    // Unlike LoadMap, this path collects the error so the message can say why the file failed.
    const std::optional<LoadedMap> map = loadMapFile(path, &error);
    if (!map) {
        editor.RedrawMap();
        editor.dialogs.inform(path + QStringLiteral(" could not be loaded: ") + QString::fromStdString(error),
                              ProgramTitle, MessageIcon::Critical);
        return false;
    }
    showLoadedMap(editor, *map);
    return true;
}

void exportC(Editor &editor)
{
    if (!tileSheetLoaded(editor, QStringLiteral("At Least Load a Tileset first!!")))
        return;
    // A cancelled dialog is reported like a failed write.
    const auto notExported = [&editor] {
        editor.dialogs.inform(QStringLiteral("Map was not exported"), ProgramTitle, MessageIcon::Critical);
    };
    try {
        FileRequest request;
        request.title = QStringLiteral("Export C");
        request.filters = {{QStringLiteral("C files (*.c)"), {QStringLiteral("*.c")}},
                           {QStringLiteral("All Files (*.*)"), {QStringLiteral("*.*")}}};
        request.defaultExtension = QStringLiteral("c");
        // The proposed name, like the bitmap's, never carries a directory.
        const QString base = QString::fromStdString(exportFileBaseName(editor.state.MapName.toStdString()));
        // An empty base name leaves the dialog with no proposed name.
        if (!base.isEmpty())
            request.defaultName = base + QStringLiteral(".c");
        const std::optional<QString> chosen = editor.dialogs.saveFile(request);
        if (!chosen) {
            notExported();
            return;
        }
        const QString &path = *chosen;
        // This is the same guard as in Save: writing the .c file over the tile sheet would lose
        // the sheet.
        if (mason::findOutputClash({editor.state.TileFile.toStdString()}, {path.toStdString()}))
            throw std::runtime_error("the output is the tile sheet");
        mason::Error error;
        if (!saveCExport(path.toStdString(), mapDocument(editor.state), &error))
            throw std::runtime_error(error);
        editor.dialogs.inform(path + QStringLiteral(" was successfuly exported"), ApplicationTitle, MessageIcon::None);
    } catch (const std::exception &) {
        notExported();
    }
}

void exportBitmap(Editor &editor)
{
    if (!tileSheetLoaded(editor, QStringLiteral("At Least Load a Tileset first!!")))
        return;
    // No dialog is shown; an empty path means the map name leaves no file name.
    const QString path = bitmapExportPath(bitmapExportDirectory(), editor.state.MapName);
    mason::Error error;
    if (path.isEmpty()) {
        editor.dialogs.inform(QStringLiteral("The map name \"") + editor.state.MapName
                                  + QStringLiteral("\" leaves no file name for the bitmap"),
                              ProgramTitle, MessageIcon::Critical);
    } else if (const std::optional<std::string> clash
               = mason::findOutputClash({editor.state.TileFile.toStdString()}, {path.toStdString()})) {
        // The text returned by findOutputClash is shown as the reason for refusing.
        editor.dialogs.inform(path + QStringLiteral(" could not be written: ") + QString::fromStdString(*clash),
                              ProgramTitle, MessageIcon::Critical);
    } else if (!saveBitmapExport(path, editor.view.surface, &error)) {
        editor.dialogs.inform(path + QStringLiteral(" could not be written: ") + QString::fromStdString(error),
                              ProgramTitle, MessageIcon::Critical);
    }
}

} // namespace tilemason
