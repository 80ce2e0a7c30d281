#include "filecommands.h"

#include "bitmapexport.h"
#include "cexport.h"
#include "editor.h"
#include "mapfile.h"

#include <stdexcept>

namespace tilemason {

namespace {

const QString ProgramTitle = QStringLiteral("Tilemason");

FileDialogSettings mapDialogSettings()
{
    FileDialogSettings settings;
    settings.title = QStringLiteral("Open Map");
    settings.filter = QStringLiteral("Map files (*.map)|*.map|All Files (*.*)|*.*");
    settings.defaultExtension = QStringLiteral("map");
    settings.hideReadOnly = true;
    settings.fileMustExist = true;
    return settings;
}

// Every command that needs tiles refuses while none is picked.
bool tileSetLoaded(Editor &editor, const QString &refusal)
{
    if (editor.State.SelectedTile != -1)
        return true;
    editor.dialogs.message(refusal, ProgramTitle, MessageIcon::None, MessageButtons::Ok);
    return false;
}

} // namespace

void SaveMap(Editor &editor)
{
    if (!tileSetLoaded(editor, QStringLiteral("Load a TileSet First")))
        return;
    try {
        FileDialogSettings settings = mapDialogSettings();
        settings.fileName = editor.State.MapName;
        const QString path = editor.dialogs.saveFile(settings);
        // The name changes before the write, as the title bar shows it only
        // after the next view reset.
        editor.State.MapName = fileNameOfPath(path);
        QString error;
        if (!saveMapFile(path, editor.State, editor.State.MapName, &error))
            throw std::runtime_error(error.toStdString());
        editor.dialogs.message(path + QStringLiteral(" was succesfully saved"), ProgramTitle, MessageIcon::None,
                               MessageButtons::Ok);
    } catch (const std::exception &) {
        editor.RedrawMap();
        editor.dialogs.message(QStringLiteral(" Map was not saved"), ProgramTitle, MessageIcon::Critical,
                               MessageButtons::Ok);
    }
}

void LoadMap(Editor &editor)
{
    std::optional<LoadedMap> map;
    try {
        const QString path = editor.dialogs.openFile(mapDialogSettings());
        map = loadMapFile(path, nullptr);
    } catch (const DialogCancelled &) {
    }
    if (!map) {
        // A failed load shows no message and leaves the previous map.
        editor.RedrawMap();
        return;
    }
    applyLoadedMap(editor.State, *map);
    editor.Picker.ResetScrollRanges();
    editor.PickAfterTileSetLoad();
    editor.ApplyMapLayout();
}

void ExportC(Editor &editor)
{
    if (!tileSetLoaded(editor, QStringLiteral("At Least Load a Tileset first!!")))
        return;
    try {
        FileDialogSettings settings;
        settings.title = QStringLiteral("Export C");
        settings.filter = QStringLiteral("C files (*.c)|*.c|All Files (*.*)|*.*");
        settings.defaultExtension = QStringLiteral("c");
        settings.hideReadOnly = true;
        // The proposed name, like the bitmap's, never carries a directory.
        const QString base = exportFileBaseName(editor.State.MapName);
        if (!base.isEmpty())
            settings.fileName = base + QStringLiteral(".c");
        const QString path = editor.dialogs.saveFile(settings);
        QString error;
        if (!saveCExport(path, editor.State, &error))
            throw std::runtime_error(error.toStdString());
        editor.dialogs.message(path + QStringLiteral(" was successfuly exported"), QString(), MessageIcon::None,
                               MessageButtons::Ok);
    } catch (const std::exception &) {
        editor.dialogs.message(QStringLiteral("Map was not exported"), ProgramTitle, MessageIcon::Critical,
                               MessageButtons::Ok);
    }
}

void ExportBitmap(Editor &editor)
{
    if (!tileSetLoaded(editor, QStringLiteral("At Least Load a Tileset first!!")))
        return;
    const QString path = bitmapExportPath(bitmapExportDirectory(), editor.State.MapName);
    QString error;
    if (path.isEmpty()) {
        editor.dialogs.message(QStringLiteral("The map name \"") + editor.State.MapName
                                   + QStringLiteral("\" leaves no file name for the bitmap"),
                               ProgramTitle, MessageIcon::Critical, MessageButtons::Ok);
    } else if (!saveBitmapExport(path, editor.View.Surface, &error)) {
        editor.dialogs.message(path + QStringLiteral(" could not be written: ") + error, ProgramTitle,
                               MessageIcon::Critical, MessageButtons::Ok);
    }
}

} // namespace tilemason
