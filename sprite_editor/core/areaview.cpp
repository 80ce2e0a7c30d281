/*
 * Keeps a square RGB screen image of the sprite area and draws it for the current mode: sprite
 * outlines on a grid in select mode, a zoomed pixel grid of the selected sprite in edit mode, and
 * the block grid with a dragged rectangle in create and import modes. Create and import draw the
 * blocks into a cache image, copy it to the screen and draw the rectangle on top, so a drag only
 * restores and redraws the rectangle's outline. Mouse and key handlers act by mode, record named
 * steps in the optional history and change mode through the enterMode callback when one is set.
 * Every drawing change is reported through screenChanged.
 */
#include "sprite_editor/core/areaview.h"

#include "sprite_editor/core/dialogs.h"
#include "sprite_editor/core/projecthistory.h"
#include "sprite_editor/core/spritedrawing.h"
#include "sprite_editor/core/spriteproject.h"
#include "sprite_editor/core/spritewindow.h"

#include "gba/colour.h"

#include <QPainter>

#include <cstring>

namespace spritemason {

namespace {

constexpr int Cell = AreaCellPixels;
constexpr QRgb Black = qRgb(0, 0, 0);
constexpr QRgb White = qRgb(0xFF, 0xFF, 0xFF);
constexpr QRgb SelectGrid = qRgb(0x20, 0x5F, 0x90);
constexpr QRgb SelectOutline = qRgb(0x20, 0x90, 0x57);
constexpr QRgb EditGrid = qRgb(0x20, 0x90, 0x40);
constexpr QRgb OwnedBlock = qRgb(0x80, 0x40, 0x40);
constexpr QRgb AreaGrid = qRgb(0x80, 0x80, 0x80);
constexpr QRgb SameDepth = qRgb(0x90, 0xA0, 0xFF);
constexpr QRgb OtherDepth = qRgb(0xFF, 0x40, 0x40);
constexpr QRgb FreeRectangle = qRgb(0x90, 0xFF, 0xA0);
constexpr QRgb NotImplementedGrid = qRgb(0x00, 0x80, 0x00);

// Draws GridSide + 1 lines each way at multiples of Cell, each spanning the full side, so k =
// GridSide closes the last row and column.
void drawGrid(QImage &image, QRgb colour)
{
    for (int k = 0; k <= GridSide; ++k) {
        horizontalLine(image, 0, AreaView::Side, Cell * k, colour);
        verticalLine(image, Cell * k, 0, AreaView::Side, colour);
    }
}

// Where the select and import views draw a sprite inside its outline.
QPoint spriteCorner(const Footprint &footprint, const SpriteInfo &info)
{
    // Centres the sprite inside its outline: for an outline 20 pixels wide and a sprite 16 wide,
    // (20 - 16 - 1) / 2 + 1 = 2, so the sprite starts 2 pixels right of the outline's grid line.
    const int w = Cell * footprint.columns, h = Cell * footprint.rows;
    return {Cell * footprint.column + (w - info.width - 1) / 2 + 1,
            Cell * footprint.row + (h - info.height - 1) / 2 + 1};
}

QRect footprintOutline(const Footprint &footprint)
{
    // The far corner is the grid line after the last block, so the outline lies on the grid lines
    // around the footprint.
    return QRect(QPoint(Cell * footprint.column, Cell * footprint.row),
                 QPoint(Cell * (footprint.column + footprint.columns), Cell * (footprint.row + footprint.rows)));
}

void outline(QImage &image, const QRect &rect, QRgb colour)
{
    // Outline takes inclusive corners, matching QRect's inclusive right() and bottom().
    Outline(image, rect.left(), rect.top(), rect.right(), rect.bottom(), colour);
}

} // namespace

AreaView::AreaView(SpriteProject &project, Dialogs &dialogs)
    : m_project(project), m_dialogs(dialogs), m_screen(Side, Side, QImage::Format_RGB32),
      m_cache(CacheSide, CacheSide, QImage::Format_RGB32)
{
    // Both images start black; m_cache is CacheSide square and only its top-left Side by Side
    // pixels are copied to the screen.
    m_screen.fill(Black);
    m_cache.fill(Black);
}

bool AreaView::depth256() const
{
    return m_project.creationDepth256();
}

void AreaView::setMode(AreaMode mode)
{
    // Every mode change invalidates the cache. Entering create or import clears the rectangle and
    // marks it Refused, so confirming before any click asks the "no valid" question.
    m_mode = mode;
    m_cacheValid = false;
    if (mode == AreaMode::Create || mode == AreaMode::SpriteImport) {
        m_rectangle = {};
        m_validity = RectangleFit::Refused;
    }
    repaint();
}

void AreaView::requestMode(AreaMode mode)
{
    // With an enterMode callback the owner decides how the mode is entered; without one the view
    // switches itself.
    if (callbacks.enterMode)
        callbacks.enterMode(mode);
    else
        setMode(mode);
}

void AreaView::changed(const QRect &rect)
{
    // Empty regions are never reported.
    if (callbacks.screenChanged && !rect.isEmpty())
        callbacks.screenChanged(rect);
}

void AreaView::redraw()
{
    m_cacheValid = false;
    repaint();
}

void AreaView::repaint()
{
    switch (m_mode) {
    case AreaMode::Select: drawSelectView(); break;
    case AreaMode::Edit: drawEditView(); break;
    case AreaMode::Create:
    case AreaMode::SpriteImport:
        // The cache is redrawn only when invalid or drawn for a different colour depth than the
        // project's current one; otherwise the copy below reuses it.
        if (!m_cacheValid || m_cacheDepth256 != depth256())
            drawAreaBackground();
        // Each row copies Side pixels, so the screen gets the cache's top-left Side by Side part.
        for (int y = 0; y < Side; ++y)
            std::memcpy(m_screen.scanLine(y), m_cache.constScanLine(y), Side * sizeof(QRgb));
        if (m_rectangle.set())
            drawRectangleOutline();
        showStatus();
        break;
    default: drawNotImplemented(); break;
    }
    // Any full repaint reports the whole screen.
    changed(m_screen.rect());
}

void AreaView::drawSelectView()
{
    m_screen.fill(Black);
    drawGrid(m_screen, SelectGrid);
    const DisplayPalette colours = displayColours(m_project.palette());
    // Sprites without a footprint or outside the grid are skipped; the selected sprite's outline
    // is drawn last in white over its green one.
    for (int sprite = 0; sprite < SpriteCount; ++sprite) {
        const SpriteEntry &entry = m_project.entry(sprite);
        const auto footprint = entryFootprint(entry);
        if (!footprint || !footprintInGrid(*footprint))
            continue;
        outline(m_screen, footprintOutline(*footprint), SelectOutline);
        drawSprite(m_screen, m_project, colours, sprite, spriteCorner(*footprint, entryInfo(entry)));
    }
    const int selected = m_project.selectedSprite();
    if (selected >= 0) {
        const auto footprint = entryFootprint(m_project.entry(selected));
        if (footprint && footprintInGrid(*footprint))
            outline(m_screen, footprintOutline(*footprint), White);
    }
}

void AreaView::drawText(const QString &text, QPoint shadowAt, QRgb shadow, QPoint at, QRgb colour)
{
    // The first pass is opaque on black, the second transparent on top of it.
    QPainter painter(&m_screen);
    // Plain pixels in the two colours, as the area's other drawing.
    QFont font = painter.font();
    // Antialiasing is turned off so the text uses only the two given colours.
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    const QRect room(0, 0, Side, Side);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(QColor(Black));
    painter.setPen(QColor(shadow));
    painter.drawText(room.translated(shadowAt), Qt::AlignLeft | Qt::AlignTop, text);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(QColor(colour));
    painter.drawText(room.translated(at), Qt::AlignLeft | Qt::AlignTop, text);
}

void AreaView::drawEditView()
{
    m_screen.fill(Black);
    const int selected = m_project.selectedSprite();
    const SpriteInfo info = m_project.GetSpriteInfo(selected);
    if (!info.valid) {
        drawText(QStringLiteral("No Sprite selected."), {75, 124}, qRgb(0xA0, 0x60, 0x30), {74, 123},
                 qRgb(0xC0, 0x80, 0x40));
        return;
    }
    // editZoomFor gives the cell size and the grid's origin. Pixel i fills from x0 + 1 + i * e for
    // e - 1 pixels, so with e = 8 pixel 2 covers x0 + 17 to x0 + 23 and the grid line at x0 + 24
    // stays visible.
    const EditZoom zoom = editZoomFor(info.width, info.height);
    const int e = zoom.cell;
    for (int k = 0; k <= info.height; ++k)
        horizontalLine(m_screen, zoom.x0, zoom.x0 + info.width * e, zoom.y0 + k * e, EditGrid);
    for (int k = 0; k <= info.width; ++k)
        verticalLine(m_screen, zoom.x0 + k * e, zoom.y0, zoom.y0 + info.height * e, EditGrid);
    for (int j = 0; j < info.height; ++j) {
        for (int i = 0; i < info.width; ++i) {
            const int colour = m_project.GetSpritePixel(selected, i, j);
            // A negative pixel value from GetSpritePixel is drawn as colour 0.
            fillRect(m_screen, zoom.x0 + 1 + i * e, zoom.y0 + 1 + j * e, e - 1, e - 1,
                     gba::toArgb(static_cast<std::uint16_t>(colour < 0 ? 0 : colour)));
        }
    }
}

void AreaView::drawAreaBackground()
{
    const bool wide = depth256();
    m_cacheDepth256 = wide;
    if (wide && m_rectangle.set() && m_rectangle.start % 2 != 0) {
        // A 256-colour rectangle starts on an even column, one block pair wide.
        m_rectangle = startCorner(m_rectangle.start, true);
        // The snapped rectangle is checked again because its start moved.
        m_validity = rectangleCheck();
    }
    m_cache.fill(Black);
    const DisplayPalette colours = displayColours(m_project.palette());
    // Integer division picks the 16-colour bank: selected colour 37 gives bank 2, which every
    // 16-colour tile is drawn with.
    const int bank = m_project.selectedColour() / 16;
    for (int r = 0; r < GridSide; ++r) {
        if (wide) {
            for (int p = 0; p < GridSide / 2; ++p) {
                // In 256-colour mode blocks go in pairs, 2p and 2p + 1 of row r. A pair counts as
                // owned when either block has an owner; an owned pair is filled and no tile is
                // drawn over it.
                const int block = r * GridSide + 2 * p;
                const bool owned = m_project.ownerOfBlock(block) >= 0 || m_project.ownerOfBlock(block + 1) >= 0;
                fillRect(m_cache, 2 * Cell * p + 1, Cell * r + 1, 2 * Cell - 1, 8, owned ? OwnedBlock : Black);
                if (!owned)
                    drawTile256(m_cache, m_project, colours, block, {2 * Cell * p + 1, Cell * r + 1});
            }
        } else {
            for (int c = 0; c < GridSide; ++c) {
                const int block = r * GridSide + c;
                const QPoint at(Cell * c + 1, Cell * r + 1);
                if (m_project.ownerOfBlock(block) >= 0)
                    fillRect(m_cache, at.x(), at.y(), 8, 8, OwnedBlock);
                else
                    drawTile16(m_cache, m_project, colours, block, bank, at);
            }
        }
    }
    drawGrid(m_cache, AreaGrid);
    // Only import mode shows existing sprites in the cache: same-depth sprites are outlined and
    // drawn, other-depth sprites only outlined in red.
    if (m_mode == AreaMode::SpriteImport) {
        for (int sprite = 0; sprite < SpriteCount; ++sprite) {
            const SpriteEntry &entry = m_project.entry(sprite);
            const auto footprint = entryFootprint(entry);
            if (!footprint || !footprintInGrid(*footprint))
                continue;
            const bool sameDepth = (entry.is256 != 0) == wide;
            outline(m_cache, footprintOutline(*footprint), sameDepth ? SameDepth : OtherDepth);
            if (sameDepth)
                drawSprite(m_cache, m_project, colours, sprite, spriteCorner(*footprint, entryInfo(entry)));
        }
    }
    m_cacheValid = true;
}

void AreaView::drawNotImplemented()
{
    m_screen.fill(Black);
    drawGrid(m_screen, NotImplementedGrid);
    drawText(QStringLiteral("Mode not implemented YET."), {66, 124}, qRgb(0x80, 0x60, 0x30), {65, 123},
             qRgb(0xD0, 0x90, 0x70));
}

QRect AreaView::outlineRect() const
{
    // Block indices split into row and column, and the end corner adds one Cell so the end block
    // is enclosed. Start 3 and end 2 * GridSide + 5 give columns 3 to 5 and rows 0 to 2, a rect
    // from (3 * Cell, 0) to (6 * Cell, 3 * Cell).
    const int startRow = m_rectangle.start / GridSide, startColumn = m_rectangle.start % GridSide;
    const int endRow = m_rectangle.end / GridSide, endColumn = m_rectangle.end % GridSide;
    return QRect(QPoint(Cell * startColumn, Cell * startRow), QPoint(Cell * endColumn + Cell, Cell * endRow + Cell));
}

QRgb AreaView::outlineColour() const
{
    // Refused rectangles are red; an import over sprites is blue; everything else, including
    // create's OverSprites, is green.
    if (m_validity == RectangleFit::Refused)
        return OtherDepth;
    if (m_mode == AreaMode::SpriteImport && m_validity == RectangleFit::OverSprites)
        return SameDepth;
    return FreeRectangle;
}

void AreaView::drawRectangleOutline()
{
    outline(m_screen, outlineRect(), outlineColour());
}

void AreaView::restoreFromCache(const QRect &rect)
{
    // Only the outline's four edges differ from the cache.
    const auto copyRow = [this, &rect](int y) {
        // The top and bottom rows are copied across the rect's full width, then the left and right
        // pixels of every row, the same inclusive edges Outline draws.
        std::memcpy(reinterpret_cast<QRgb *>(m_screen.scanLine(y)) + rect.left(),
                    reinterpret_cast<const QRgb *>(m_cache.constScanLine(y)) + rect.left(),
                    rect.width() * sizeof(QRgb));
    };
    copyRow(rect.top());
    copyRow(rect.bottom());
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        auto *to = reinterpret_cast<QRgb *>(m_screen.scanLine(y));
        const auto *from = reinterpret_cast<const QRgb *>(m_cache.constScanLine(y));
        to[rect.left()] = from[rect.left()];
        to[rect.right()] = from[rect.right()];
    }
}

void AreaView::showStatus()
{
    if (!callbacks.setStatusText)
        return;
    // Create mode has its own status text; import mode uses the import text.
    callbacks.setStatusText(QString::fromStdString(m_mode == AreaMode::Create
                                                       ? createStatusText(m_rectangle, depth256())
                                                       : importStatusText(m_rectangle, depth256())));
}

RectangleFit AreaView::rectangleCheck() const
{
    // Import checks against the current depth; create checks without it.
    if (m_mode == AreaMode::SpriteImport)
        return importRectangleCheck(m_project, m_rectangle, depth256());
    return createRectangleCheck(m_project, m_rectangle);
}

void AreaView::setStartCorner(QPoint at)
{
    // The clicked block goes through startCorner with the current depth before the rectangle is
    // checked and the view fully repainted.
    m_rectangle = startCorner(blockAtPoint(at.x(), at.y()), depth256());
    m_validity = rectangleCheck();
    repaint();
}

void AreaView::stretch(QPoint at)
{
    if (!m_rectangle.set())
        return;
    // The offsets are measured from the first pixel inside the start block's grid lines, so a
    // pointer left of or above that pixel changes nothing.
    const int dx = at.x() - Cell * (m_rectangle.start % GridSide) - 1;
    const int dy = at.y() - Cell * (m_rectangle.start / GridSide) - 1;
    if (dx < 0 || dy < 0)
        return;
    const int end = m_mode == AreaMode::Create ? createCandidateEnd(m_rectangle.start, dx, dy, depth256())
                                               : importCandidateEnd(m_rectangle.start, dx, dy, depth256());
    if (end < 0)
        return;
    // A stale cache cannot restore the old outline, so the rectangle is updated and the whole view
    // repainted instead.
    if (!m_cacheValid || m_cacheDepth256 != depth256()) {
        m_rectangle.end = end;
        m_validity = rectangleCheck();
        repaint();
        return;
    }
    const QRect old = outlineRect();
    // The old outline is erased from the cache before the new one is drawn, and the union of both
    // is reported so both areas are shown again.
    restoreFromCache(old);
    m_rectangle.end = end;
    m_validity = rectangleCheck();
    drawRectangleOutline();
    changed(old.united(outlineRect()));
    showStatus();
}

void AreaView::paint(MouseButton button, QPoint at)
{
    const int sprite = m_project.selectedSprite();
    const SpriteInfo info = m_project.GetSpriteInfo(sprite);
    // A point outside the sprite's pixel grid gives no pixel and nothing is painted.
    const auto pixel = editPixelAt(info, at);
    if (!pixel)
        return;
    m_project.paintSpritePixel(sprite, pixel->x(), pixel->y(), static_cast<int>(button));
    // The cell is redrawn only while edit mode still shows the same sprite; otherwise the next
    // repaint shows the change.
    if (m_mode != AreaMode::Edit || m_project.selectedSprite() != sprite)
        return;
    // Only the touched cell is drawn anew.
    const EditZoom zoom = editZoomFor(info.width, info.height);
    const QRect cell(zoom.x0 + 1 + pixel->x() * zoom.cell, zoom.y0 + 1 + pixel->y() * zoom.cell, zoom.cell - 1,
                     zoom.cell - 1);
    const int colour = m_project.GetSpritePixel(sprite, pixel->x(), pixel->y());
    fillRect(m_screen, cell.x(), cell.y(), cell.width(), cell.height(),
             gba::toArgb(static_cast<std::uint16_t>(colour < 0 ? 0 : colour)));
    changed(cell);
}

void AreaView::confirmCreation()
{
    if (m_validity != RectangleFit::Refused) {
        // A created sprite is opened for editing; a full table goes back to select mode; an
        // invalid result only repaints.
        switch (m_project.CreateSprite(m_rectangle.start, m_rectangle.end)) {
        case SpriteProject::CreateResult::Created: requestMode(AreaMode::Edit); break;
        case SpriteProject::CreateResult::TableFull: requestMode(AreaMode::Select); break;
        case SpriteProject::CreateResult::Invalid: repaint(); break;
        }
        return;
    }
    const QString text = m_rectangle.set()
        ? QStringLiteral("Overlapping sprites not YET supported.\r\nDo you want to continue with creation ?")
        : QStringLiteral("No valid sprite has been created.\r\nDo you want to continue with creation ?");
    // Answering anything but Yes leaves create mode for select mode; Yes keeps create mode so the
    // rectangle can be redrawn.
    if (m_dialogs.question(text, QStringLiteral("Unable to create sprite"), MessageIcon::Exclamation,
                           MessageButtons::YesNo)
        != MessageAnswer::Yes)
        requestMode(AreaMode::Select);
}

void AreaView::leaveImport()
{
    // The status line held the import rectangle ("current area ... (right
    // click to import)"); back in select mode it shows select mode's own
    // text, as the Select button writes it.
    if (callbacks.setStatusText)
        callbacks.setStatusText(QString::fromLatin1(modeRuleFor(AreaMode::Select).title));
    requestMode(AreaMode::Select);
}

void AreaView::confirmImport()
{
    const QString title = QStringLiteral("Unable to import sprite");
    // A free area is imported at once; importEntry is optional, and without it the view still
    // returns to select mode.
    if (m_validity == RectangleFit::Free) {
        if (importEntry)
            importEntry(m_rectangle, depth256());
        leaveImport();
        return;
    }
    if (m_validity == RectangleFit::OverSprites) {
        const MessageAnswer answer = m_dialogs.question(
            QStringLiteral(
                "Your import area overlaps a defined sprite\r\nPress YES and the area will be overwritten.\r\n"
                "Press NO and you can redfine your import area\r\nPress CANCEL and you will revert to Select "
                "mode\n\nDo you want to continue and import ?"),
            title, MessageIcon::Exclamation, MessageButtons::YesNoCancel);
        // No keeps import mode to redefine the area, Yes imports and leaves, and Cancel leaves
        // without importing.
        if (answer == MessageAnswer::No)
            return;
        if (answer == MessageAnswer::Yes && importEntry)
            importEntry(m_rectangle, depth256());
        leaveImport();
        return;
    }
    const QString text = m_rectangle.set()
        ? QStringLiteral(
            "Your import area overlaps a defined sprite\r\nwith a different colour depth.\r\neither change "
            "the import colour depth,\r\ndelete the sprite or change the import area.Do you want to "
            "continue selecting area?")
        : QStringLiteral("No valid area to import into.\r\nDo you want to continue selecting area ?");
    // Any other result is refused: Yes keeps selecting, anything else leaves import mode.
    if (m_dialogs.question(text, title, MessageIcon::Exclamation, MessageButtons::YesNo) != MessageAnswer::Yes)
        leaveImport();
}

QString AreaView::stepName() const
{
    switch (m_mode) {
    case AreaMode::Edit: return QStringLiteral("Paint");
    case AreaMode::Create: return QStringLiteral("Create Sprite");
    case AreaMode::SpriteImport: return QStringLiteral("Import");
    default: break;
    }
    return QStringLiteral("Select");
}

void AreaView::buttonDown(MouseButton button, QPoint at)
{
    // The HistoryStep named after the current mode lasts for the whole handler, so everything a
    // click changes is named after that mode.
    const HistoryStep step(history, stepName());
    // Painting stays one step until the last held button is released.
    if (m_mode == AreaMode::Edit && history) {
        history->begin(stepName());
        ++m_strokeButtons;
    }
    switch (m_mode) {
    case AreaMode::Select:
        if (button == MouseButton::Left) {
            m_rectangle.start = blockAtPoint(at.x(), at.y());
            // The project is asked to select the owner of the clicked block; for an unowned block
            // that owner is negative.
            m_project.SelectSprite(m_project.ownerOfBlock(m_rectangle.start));
            repaint();
        }
        break;
    case AreaMode::Edit: paint(button, at); break;
    case AreaMode::Create:
        if (button == MouseButton::Left)
            setStartCorner(at);
        else if (button == MouseButton::Right)
            confirmCreation();
        break;
    case AreaMode::SpriteImport:
        if (button == MouseButton::Left)
            setStartCorner(at);
        break;
    default: break;
    }
}

void AreaView::buttonUp(MouseButton button, QPoint)
{
    const HistoryStep step(history, stepName());
    // Only a release that follows a counted edit-mode press closes a step, even if the mode has
    // changed since.
    if (m_strokeButtons > 0 && history) {
        --m_strokeButtons;
        history->end();
    }
    // Import is confirmed on right release, while create is confirmed on right press.
    if (m_mode == AreaMode::SpriteImport && button == MouseButton::Right)
        confirmImport();
}

void AreaView::leftDoubleClick(QPoint at)
{
    const HistoryStep step(history, stepName());
    switch (m_mode) {
    case AreaMode::Select:
        m_project.SelectSprite(m_project.ownerOfBlock(blockAtPoint(at.x(), at.y())));
        requestMode(AreaMode::Edit);
        break;
    case AreaMode::Edit:
        // A double click in edit mode with no sprite selected goes back to select mode.
        if (m_project.selectedSprite() < 0)
            requestMode(AreaMode::Select);
        break;
    case AreaMode::Create: confirmCreation(); break;
    default: break;
    }
}

void AreaView::mouseMove(QPoint at, Qt::MouseButtons held, Qt::KeyboardModifiers modifiers)
{
    switch (m_mode) {
    case AreaMode::Edit: {
        // Drags with Shift or Control held paint nothing.
        if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier))
            return;
        // Inside a stroke this joins it; a drag whose press came before
        // edit mode records each painted pixel as a step of its own.
        const HistoryStep step(history, stepName());
        // Exactly one held button is required: left and right held together paint nothing.
        if (held == Qt::LeftButton)
            paint(MouseButton::Left, at);
        else if (held == Qt::RightButton)
            paint(MouseButton::Right, at);
        else if (held == Qt::MiddleButton)
            paint(MouseButton::Middle, at);
        break;
    }
    case AreaMode::Create:
    case AreaMode::SpriteImport: stretch(at); break;
    default: break;
    }
}

void AreaView::escapeKey()
{
    // Escape always returns to select mode, even from select mode, where the redraw happens again.
    requestMode(AreaMode::Select);
}

} // namespace spritemason
