/*
 * Records undo steps by comparing the whole project before and after each command and pushing the
 * differences onto a QUndoStack. begin copies the tiles, palette, sprite table and selection at
 * the outermost step. end compares them with the project and pushes a ProjectEditCommand only when
 * something changed. undo and redo replay the recorded values, while m_applying keeps the
 * notifications they raise from recording new steps.
 */
#include "sprite_editor/core/projecthistory.h"

namespace spritemason {

ProjectEditCommand::ProjectEditCommand(SpriteProject &project, const QString &text)
    : QUndoCommand(text), m_project(project)
{}

void ProjectEditCommand::undo()
{
    apply(false);
}

void ProjectEditCommand::redo()
{
    // The first redo is the push of a step already made.
    if (!m_pushed) {
        m_pushed = true;
        return;
    }
    apply(true);
}

void ProjectEditCommand::apply(bool forward)
{
    for (const Byte &byte : pixels)
        m_project.setTileByte(byte.offset, forward ? byte.after : byte.before);
    for (const Colour &colour : colours)
        m_project.setPaletteEntry(colour.index, forward ? colour.after : colour.before);
    for (const Entry &entry : entries)
        m_project.setEntry(entry.sprite, forward ? entry.after : entry.before);
    // Blocks are rebuilt once, after all three lists are written and before the selection is
    // restored.
    m_project.rebuildBlocks();
    // The same notifications as the step itself raised: the selection's
    // labels and views, then the palette, the swatches, the colour editor,
    // the current sprite and the area.
    m_project.SelectSprite(forward ? selectedAfter : selectedBefore);
    m_project.notifyColourChanged();
}

ProjectHistory::ProjectHistory(SpriteProject &project) : m_project(project)
{
    // Pushing past the limit makes QUndoStack delete its oldest commands.
    stack.setUndoLimit(HistoryLimit);
}

void ProjectHistory::begin(const QString &step)
{
    // Notifications raised while a step is replayed would otherwise open a new step.
    if (m_applying)
        return;
    // Nested begins only count depth; the snapshot and the name stay those of the outermost step.
    if (m_depth++ > 0)
        return;
    m_step = step;
    m_before = std::make_unique<Snapshot>();
    m_before->tiles = m_project.tileStore();
    m_before->palette = m_project.palette();
    m_before->table = m_project.spriteTable();
    m_before->selected = m_project.selectedSprite();
}

void ProjectHistory::end()
{
    // Only the end that brings the depth back to zero builds a step; unmatched ends are ignored.
    if (m_applying || m_depth == 0 || --m_depth > 0)
        return;
    // The snapshot is moved out so it is freed on every return, including the one for no change.
    const std::unique_ptr<Snapshot> before = std::move(m_before);
    auto command = std::make_unique<ProjectEditCommand>(m_project, m_step);
    const SpriteProject::TileStore &tiles = m_project.tileStore();
    for (std::size_t i = 0; i < tiles.size(); ++i)
        if (tiles[i] != before->tiles[i])
            command->pixels.push_back({static_cast<std::uint16_t>(i), before->tiles[i], tiles[i]});
    const SpriteProject::Palette &palette = m_project.palette();
    for (std::size_t i = 0; i < palette.size(); ++i)
        if (palette[i] != before->palette[i])
            command->colours.push_back({static_cast<std::uint16_t>(i), before->palette[i], palette[i]});
    const SpriteProject::SpriteTable &table = m_project.spriteTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (!(table[i] == before->table[i]))
            command->entries.push_back({static_cast<int>(i), before->table[i], table[i]});
    // A step that changed nothing leaves the history and its clean state untouched.
    if (command->empty())
        return;
    command->selectedBefore = before->selected;
    command->selectedAfter = m_project.selectedSprite();
    // The stack takes ownership of the command.
    stack.push(command.release());
}

void ProjectHistory::undo()
{
    // Refused while a step is open, since that step's snapshot was taken before any replay.
    if (recording())
        return;
    m_applying = true;
    stack.undo();
    m_applying = false;
}

void ProjectHistory::redo()
{
    if (recording())
        return;
    m_applying = true;
    stack.redo();
    m_applying = false;
}

void ProjectHistory::startNew()
{
    // The depth and any snapshot are reset, so a step left open does not carry over into the new
    // project.
    m_depth = 0;
    m_before.reset();
    // Clearing drops every step, and setClean then marks the fresh project as unchanged.
    stack.clear();
    stack.setClean();
}

} // namespace spritemason
