#pragma once

#include "sprite_editor/core/spriteproject.h"

#include <QString>
#include <QUndoCommand>
#include <QUndoStack>

#include <cstdint>
#include <memory>
#include <vector>

namespace spritemason {

// The history keeps at most this many steps; older ones are dropped.
constexpr int HistoryLimit = 500;

// One step of the history: the bytes of pixel memory, the palette entries and
// the sprite entries it changed, each with its old and new value, and the
// selection before and after. A 35 KB project is compared whole when a step
// ends, so every command of the window records itself the same way, however
// it reaches the model.
class ProjectEditCommand : public QUndoCommand {
public:
    struct Byte {
        std::uint16_t offset;
        std::uint8_t before;
        std::uint8_t after;
    };
    struct Colour {
        std::uint16_t index;
        std::uint16_t before;
        std::uint16_t after;
    };
    struct Entry {
        int sprite;
        SpriteEntry before;
        SpriteEntry after;
    };

    ProjectEditCommand(SpriteProject &project, const QString &text);
    void undo() override;
    void redo() override;

    std::vector<Byte> pixels;
    std::vector<Colour> colours;
    std::vector<Entry> entries;
    int selectedBefore = -1;
    int selectedAfter = -1;

    bool empty() const { return pixels.empty() && colours.empty() && entries.empty(); }

private:
    void apply(bool forward);
    SpriteProject &m_project;
    bool m_pushed = false;
};

// The sprite editor's undo history. A command of the window runs between
// begin and end (or inside a HistoryStep); steps may nest, and only the
// outermost one becomes a step of the history, named by its begin, and only
// when the document changed. The clean state marks the project as loaded,
// saved or started.
class ProjectHistory {
public:
    explicit ProjectHistory(SpriteProject &project);

    QUndoStack stack;

    void begin(const QString &step);
    // Ends the innermost step; an end without a begin does nothing.
    void end();
    bool recording() const { return m_depth > 0; }

    // Undo and redo do nothing while a step is being recorded (a drag is
    // still going on).
    void undo();
    void redo();

    // Whether the project changed since it was loaded, saved or started.
    bool changed() const { return !stack.isClean(); }
    // A loaded project starts a new history, unchanged.
    void startNew();
    void markSaved() { stack.setClean(); }

private:
    struct Snapshot {
        SpriteProject::TileStore tiles;
        SpriteProject::Palette palette;
        SpriteProject::SpriteTable table;
        int selected = -1;
    };

    SpriteProject &m_project;
    // Set while a step is undone or redone: the notifications it raises
    // reach the window's commands, which must not record anything then.
    bool m_applying = false;
    int m_depth = 0;
    QString m_step;
    std::unique_ptr<Snapshot> m_before;
};

// Runs one command as a step of the history (nested steps join the outer
// one); a null history records nothing.
class HistoryStep {
public:
    HistoryStep(ProjectHistory *history, const QString &step) : m_history(history)
    {
        if (m_history)
            m_history->begin(step);
    }
    ~HistoryStep()
    {
        if (m_history)
            m_history->end();
    }
    HistoryStep(const HistoryStep &) = delete;
    HistoryStep &operator=(const HistoryStep &) = delete;

private:
    ProjectHistory *m_history;
};

} // namespace spritemason
