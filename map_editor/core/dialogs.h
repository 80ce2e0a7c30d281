#pragma once

#include "mapdefines.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tilemason {

// The title the window system shows for a message box that has none of its own.
inline const QString ApplicationTitle = QStringLiteral("tilemason");

enum class MessageIcon { None, Critical, Question, Exclamation, Information };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

enum class FileDialogMode { Open, Save };

// How the editor configures its file dialog before showing it.
struct FileDialogSettings {
    QString title;
    // Pairs of description and pattern separated by '|', for example
    // "Map files (*.map)|*.map|All Files (*.*)|*.*".
    QString filter;
    QString defaultExtension; // without the dot, added when the name has none
    QString fileName;         // preset file name; may be empty
    bool hideReadOnly = true;
    bool fileMustExist = false; // honoured by Open dialogs only
};

// What the map properties dialog opens with: the map's name and size, and
// whether the size may change (New) or only the name (Properties).
struct MapPropertiesRequest {
    QString mapName;
    Integer maxX = 0;
    Integer maxY = 0;
    PropertiesOpening opening = PropertiesOpening::ByNew;
};

// What the map properties dialog's OK gives: the name and the last column
// and row indices. A size the dialog refused comes back unchanged.
struct MapPropertiesAnswer {
    QString mapName;
    Integer maxX = 0;
    Integer maxY = 0;
};

// Every modal question of tilemason goes through this interface: the program
// hands the windows a widget implementation, tests hand them a scripted one.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Shows text in a modal message box; an empty title means ApplicationTitle.
    virtual MessageAnswer message(const QString &text, const QString &title, MessageIcon icon, MessageButtons buttons)
        = 0;

    // Shows an Open or Save dialog and returns the chosen full file name, or
    // nothing when the user cancels.
    virtual std::optional<QString> fileDialog(FileDialogMode mode, const FileDialogSettings &settings) = 0;

    std::optional<QString> openFile(const FileDialogSettings &settings)
    {
        return fileDialog(FileDialogMode::Open, settings);
    }
    std::optional<QString> saveFile(const FileDialogSettings &settings)
    {
        return fileDialog(FileDialogMode::Save, settings);
    }

    // Shows the map properties dialog and returns what OK chose, or nothing
    // when the user cancels.
    virtual std::optional<MapPropertiesAnswer> mapProperties(const MapPropertiesRequest &request) = 0;
};

// The filter "A (*.a)|*.a|All Files (*.*)|*.*" as a list of name filters in
// the form "A (*.a)", "All Files (*.*)". A description without the pattern in
// brackets gets it appended.
QStringList NameFilters(const QString &filter);

// The file name with the default extension appended when the name has none.
QString WithDefaultExtension(const QString &path, const QString &extension);

} // namespace tilemason
