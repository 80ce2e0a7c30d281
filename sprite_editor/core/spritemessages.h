#pragma once

#include "importchoice.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace spritemason {

// Every modal interaction of spritemason (message boxes, questions, file
// dialogs, the folder browser, the export and import settings) goes through
// this one interface. The window library provides the Qt implementation;
// tests use the scripted one of their support library, so no test ever waits
// on a real dialog.

enum class MessageIcon { None, Information, Warning, Exclamation, Question };
enum class MessageButtons { Ok, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Yes, No, Cancel };

struct Message {
    QString text; // may contain "\r\n" line breaks, shown as line breaks
    QString title;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    bool systemModal = false;
};

// One entry of a file dialog's type list, e.g. {"Spritemason Sprite Project (*.velk)", {"*.velk"}}.
struct FileFilter {
    QString description;
    QStringList patterns;
};

struct FileRequest {
    QString title;            // empty: the platform's default title
    QString defaultExtension; // ".velk"; added when the typed name has none
    QString defaultName;      // preset file name, may be empty
    std::vector<FileFilter> filters;
    bool confirmOverwrite = false; // save dialogs: ask before replacing a file
    QString startDirectory;        // empty: the user's home directory
};

// What the export dialog asks for; every export starts with these defaults.
struct ExportSettings {
    QString name = QStringLiteral("gba-sprites");
    QString folder; // empty: the dialog fills in its starting folder
    bool comments = true;
};

// The system-modal warning box titled "File Error" that reports a failed
// file operation.
Message FileErrorMessage(const QString &text);

class Messages {
public:
    virtual ~Messages() = default;
    // Shows a message box or asks a question; Ok-only boxes answer Ok.
    virtual MessageAnswer show(const Message &message) = 0;
    // Asks for an existing file to read; nullopt when cancelled.
    virtual std::optional<QString> openFile(const FileRequest &request) = 0;
    // Asks for a file to write; nullopt when cancelled.
    virtual std::optional<QString> saveFile(const FileRequest &request) = 0;
    // Asks for a folder (the export's Browse button); nullopt when cancelled.
    virtual std::optional<QString> chooseFolder(const QString &title) = 0;
    // Shows the export dialog starting from the given values; nullopt when cancelled.
    virtual std::optional<ExportSettings> exportSettings(const ExportSettings &defaults) = 0;
    // Shows the import settings dialog with its live preview; the chosen
    // settings on Import, nullopt on Cancel.
    virtual std::optional<ImportSettings> importSettings(const ImportDialogRequest &request) = 0;
    // Shows the about box; returns when it is closed.
    virtual void aboutBox() = 0;
    // Shows the quick help; returns when it is closed.
    virtual void quickHelp() = 0;
};

} // namespace spritemason
