#pragma once

#include "sprite_editor/core/dialogs.h"
#include "sprite_editor/core/projecthistory.h"
#include "sprite_editor/core/spriteproject.h"

#include <QString>

#include <optional>

namespace spritemason {

// The window's Save and Load buttons and the unsaved-changes question, over
// the project file of spriteprojectfile.h.

// The file dialog settings shared by Save and Load.
FileRequest projectFileRequest(bool forSaving);
// The Save button: asks for a path, writes, reports a failure. Returns the
// path written, nothing when cancelled or failed.
std::optional<QString> saveProjectCommand(const SpriteProject &project, Dialogs &dialogs);
// The Load button: asks for a path, reads, reports a failure. Returns the
// path loaded (the window then enters select mode), nothing otherwise.
std::optional<QString> loadProjectCommand(SpriteProject &project, Dialogs &dialogs);
// Loads a chosen path as the Load button does after its dialog: reports a
// failure with the load message; returns true when a project was loaded.
bool loadProjectPath(SpriteProject &project, Dialogs &dialogs, const QString &path);

// The name the unsaved-changes question gives a project: its file's path,
// or "untitled" before it was first saved or loaded.
QString projectNameForQuestion(const QString &projectPath);

// Before Load and Exit: a changed project first asks "Save changes to
// NAME?". Save runs the Save command (a saved project becomes the history's
// clean state and projectPath its file); Discard goes on; Cancel stops.
// Returns whether the command may go on (at once for an unchanged project).
bool saveChangesFirst(const SpriteProject &project, ProjectHistory &history, Dialogs &dialogs, QString &projectPath);

} // namespace spritemason
