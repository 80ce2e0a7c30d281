/*
 * Runs the window's Save and Load through the Dialogs interface and the project file functions,
 * and asks about unsaved changes before a command replaces the project. Each command returns the
 * path it used only on success, and a read or write failure shows a file error message.
 * saveChangesFirst reuses the Save command; when it succeeds, it updates the caller's path and the
 * history's clean state.
 */
#include "sprite_editor/core/projectcommands.h"

#include "sprite_editor/core/spriteprojectfile.h"

#include <QDir>

namespace spritemason {

FileRequest projectFileRequest(bool forSaving)
{
    FileRequest request;
    request.defaultExtension = QStringLiteral("velk");
    request.startDirectory = QDir::homePath();
    request.defaultName = QStringLiteral("gba-sprite-project.velk");
    request.filters = {
        {QStringLiteral("Spritemason Sprite Project (*.velk)"), {QStringLiteral("*.velk")}},
        {QStringLiteral("Spritemason project (*.velt)"), {QStringLiteral("*.velt")}},
        {QStringLiteral("All Files (*.*)"), {QStringLiteral("*")}},
    };
    // Only the save dialog asks before replacing an existing file.
    request.confirmOverwrite = forSaving;
    return request;
}

std::optional<QString> saveProjectCommand(const SpriteProject &project, Dialogs &dialogs)
{
    const auto path = dialogs.saveFile(projectFileRequest(true));
    // A cancelled dialog returns nothing without a message, so the return alone does not tell a
    // cancel from a failure.
    if (!path)
        return std::nullopt;
    if (!saveProjectFile(project, path->toStdString())) {
        dialogs.message(fileErrorMessage(QStringLiteral("Unable to Save to\r\nfile path:") + *path));
        return std::nullopt;
    }
    return path;
}

std::optional<QString> loadProjectCommand(SpriteProject &project, Dialogs &dialogs)
{
    const auto path = dialogs.openFile(projectFileRequest(false));
    // A cancelled dialog and a failed load both return nothing; a failed load has already shown
    // its message.
    if (!path || !loadProjectPath(project, dialogs, *path))
        return std::nullopt;
    return path;
}

bool loadProjectPath(SpriteProject &project, Dialogs &dialogs, const QString &path)
{
    // The message says why, as mason does: a short file, a wrong signature,
    // a file that cannot be opened.
    mason::Error error;
    if (!loadProjectFile(project, path.toStdString(), &error)) {
        dialogs.message(fileErrorMessage(QStringLiteral("Unable to Load from\r\nfile path:") + path
                                         + QStringLiteral("\r\n") + QString::fromStdString(error)));
        return false;
    }
    return true;
}

QString projectNameForQuestion(const QString &projectPath)
{
    return projectPath.isEmpty() ? QStringLiteral("untitled") : projectPath;
}

bool saveChangesFirst(const SpriteProject &project, ProjectHistory &history, Dialogs &dialogs, QString &projectPath)
{
    // An unchanged project goes on without asking.
    if (!history.changed())
        return true;
    switch (dialogs.askToSaveChanges(projectNameForQuestion(projectPath), QStringLiteral("spritemason"))) {
    case MessageAnswer::Save:
        if (const std::optional<QString> saved = saveProjectCommand(project, dialogs)) {
            projectPath = *saved;
            // Only a successful save adopts the new path and makes the current state the history's
            // clean one.
            history.markSaved();
            return true;
        }
        // A cancelled or failed save stops the command that asked.
        return false;
    case MessageAnswer::Discard: return true;
    // Cancel, and any other answer, stops the command.
    default: return false;
    }
}

} // namespace spritemason
