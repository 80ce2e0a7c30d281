#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace mason {

// Every modal question of the editors goes through Dialogs: the programs hand
// their windows the widget implementation (mason::QtDialogs), the tests a
// scripted one that answers from queues, so no test ever waits on a window.
// Each editor extends the interface with the dialogs of its own (tilemason's
// map properties, spritemason's export and import settings).

// The words of the dialogs, in a namespace of their own so that each editor
// takes them into its namespace with one using-directive.
inline namespace dialogtypes {

// The icon of a message box. Exclamation and Warning are told apart because
// the editors' texts name them apart; both show the same warning sign.
enum class MessageIcon { None, Information, Question, Exclamation, Warning, Critical };
// SaveDiscardCancel is the question asked before unsaved work would be lost.
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, SaveDiscardCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No, Save, Discard };

// How much of the program a message box blocks until it is closed: the window
// it belongs to, or every window of the program (a "system-modal" box: a
// desktop program cannot block the whole desktop).
enum class MessageModality { Window, Application };

struct Message {
    QString text; // "\r\n" line breaks are shown as line breaks
    QString title;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    MessageModality modality = MessageModality::Window;
};

// One entry of a file dialog's type list: {"Map files (*.map)", {"*.map"}}.
// The patterns are what the dialog filters with; a pattern list written in
// the description's brackets is replaced by them.
struct FileFilter {
    QString description;
    QStringList patterns;
};

enum class FileDialogMode { Open, Save };

struct FileRequest {
    QString title; // empty: the platform's default title
    std::vector<FileFilter> filters;
    QString defaultExtension; // without the dot; added when the chosen name has none
    QString defaultName;      // preset file name, may be empty
    // Empty: the folder of the program's previous file dialog, at first the
    // working directory.
    QString startDirectory;
    bool fileMustExist = true;    // Open: only an existing file can be chosen
    bool confirmOverwrite = true; // Save: ask before an existing file is replaced
};

} // namespace dialogtypes

// The question asked before a changed document would be thrown away: "Save
// changes to NAME?" with Save, Discard and Cancel, titled with the program.
Message saveChangesMessage(const QString &name, const QString &title);

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Shows a message box or asks a question, and returns the button that
    // closed it. Closing a box with the window's close button answers Ok when
    // Ok is its only button, No for Yes/No and Cancel otherwise.
    virtual MessageAnswer message(const Message &message) = 0;

    // Asks a question with Yes and No (and Cancel) buttons, modal to its window.
    MessageAnswer question(const QString &text, const QString &title, MessageIcon icon, MessageButtons buttons)
    {
        return message({text, title, icon, buttons, MessageModality::Window});
    }

    // Shows an Open or Save dialog and returns the chosen full file name, or
    // nothing when the user cancels.
    virtual std::optional<QString> fileDialog(FileDialogMode mode, const FileRequest &request) = 0;

    std::optional<QString> openFile(const FileRequest &request) { return fileDialog(FileDialogMode::Open, request); }
    std::optional<QString> saveFile(const FileRequest &request) { return fileDialog(FileDialogMode::Save, request); }

    // Asks saveChangesMessage's question; Cancel also when the box is closed.
    MessageAnswer askToSaveChanges(const QString &name, const QString &title)
    {
        return message(saveChangesMessage(name, title));
    }

    // Asks for an existing folder, starting in startDirectory (empty: the
    // working directory); nothing when the user cancels.
    virtual std::optional<QString> chooseFolder(const QString &title, const QString &startDirectory) = 0;
};

// The filters in the file dialog's form, "Map files (*.map)": the description
// without any bracketed pattern list of its own, then the patterns in brackets.
QStringList nameFilters(const std::vector<FileFilter> &filters);

// The file name with the default extension (without its dot) appended when
// the name has none, as the file dialog does with what the user types.
QString withDefaultExtension(const QString &path, const QString &extension);

} // namespace mason
