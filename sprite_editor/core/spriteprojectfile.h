#pragma once

#include "sprite_editor/core/dialogs.h"
#include "sprite_editor/core/projecthistory.h"
#include "sprite_editor/core/spriteproject.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace spritemason {

// The project file: a 22-byte header line, 4 fixed bytes, the pixel memory,
// the palette and the sprite table; every integer little-endian.
constexpr qsizetype ProjectFileSize = 35866;
constexpr qsizetype ProjectTilesOffset = 26;
constexpr qsizetype ProjectPaletteOffset = ProjectTilesOffset + TileStoreBytes;
constexpr qsizetype ProjectTableOffset = ProjectPaletteOffset + PaletteSize * 2;
constexpr qsizetype ProjectRecordBytes = 20;

struct ProjectImage {
    SpriteProject::TileStore tiles{};
    SpriteProject::Palette palette{};
    SpriteProject::SpriteTable table{};
};

// The file image of the project's pixels, palette and sprite table.
QByteArray encodeProject(const SpriteProject &project);
// Checks and decodes a file image. Refuses (with a reason in *error) anything
// that is not exactly ProjectFileSize bytes, does not start with the header
// line, or holds an entry outside the model's limits.
std::optional<ProjectImage> decodeProject(QByteArrayView bytes, QString *error = nullptr);

// Writes the project through a temporary file that replaces `path` only when
// complete. Returns false with the file layer's reason in *error.
bool saveProjectFile(const SpriteProject &project, const QString &path, QString *error = nullptr);
// Reads and checks the file, then replaces the project's pixels, palette and
// table and rebuilds the block map (which selects the lowest sprite). A
// refused file leaves the project unchanged.
bool loadProjectFile(SpriteProject &project, const QString &path, QString *error = nullptr);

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
