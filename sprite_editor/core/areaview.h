#pragma once

#include "sprite_editor/core/spritearea.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>

namespace spritemason {

class Dialogs;
class ProjectHistory;
class SpriteProject;

enum class MouseButton { Left = 0, Middle = 1, Right = 2 };

// What the sprite area asks of the main window.
struct AreaCallbacks {
    // Enter select or edit mode (title, mode buttons, depth radios); the
    // window then calls AreaView::setMode. Without a handler the area only
    // changes its own mode.
    std::function<void(AreaMode mode)> enterMode;
    // The status text of create and import mode (window title and status line).
    std::function<void(const QString &text)> setStatusText;
    // A part of screen() was drawn anew and must be shown.
    std::function<void(const QRect &rect)> screenChanged;
};

// The picture import into a confirmed rectangle: `area` holds the top-left
// and bottom-right block of the rectangle, `depth256` the creation depth it
// was checked for. The area returns to select mode after the call.
using ImportEntry = std::function<void(const AreaRectangle &area, bool depth256)>;

// The sprite area without its widget: the 289 x 289 picture of the current
// mode, the 320 x 320 drawing cache of the create and import backgrounds, and
// what mouse and keys do in each mode. The widget shows screen() and hands
// its events on.
class AreaView {
public:
    static constexpr int Side = 289;
    static constexpr int CacheSide = 320;

    AreaView(SpriteProject &project, Dialogs &dialogs);

    AreaCallbacks callbacks;
    // Runs when an import rectangle is confirmed; empty: nothing is imported.
    ImportEntry importEntry;
    // Where the area's changes are recorded: a press to release of painting
    // is one step, as is a creation or an import. Null: nothing is recorded.
    ProjectHistory *history = nullptr;

    AreaMode mode() const { return m_mode; }
    // The mode setters: every mode discards the cache; create and sprite
    // import also unset both corners. Repaints.
    void setMode(AreaMode mode);

    const AreaRectangle &rectangle() const { return m_rectangle; }
    // The rectangle check of the current mode (createRectangleCheck or
    // importRectangleCheck); Refused while a corner is unset.
    RectangleFit validity() const { return m_validity; }

    // The picture as the control shows it.
    const QImage &screen() const { return m_screen; }
    // The off-screen background of create and import mode.
    const QImage &cache() const { return m_cache; }
    bool cacheValid() const { return m_cacheValid; }

    // Draws the whole picture of the current mode now.
    void repaint();
    // Discards the drawing cache (block map, pixels, palette or depth
    // changed) and repaints.
    void redraw();

    void buttonDown(MouseButton button, QPoint at);
    void buttonUp(MouseButton button, QPoint at);
    void leftDoubleClick(QPoint at);
    // `held` are the buttons down during the move; Shift or Control stop
    // edit-mode painting.
    void mouseMove(QPoint at, Qt::MouseButtons held, Qt::KeyboardModifiers modifiers);
    // Escape while the area has the keyboard focus: select mode.
    void escapeKey();

private:
    bool depth256() const;
    void requestMode(AreaMode mode);
    // Back to select mode after the import question or the import itself.
    void leaveImport();
    void changed(const QRect &rect);

    void drawSelectView();
    void drawEditView();
    void drawAreaBackground();
    void drawNotImplemented();
    void drawText(const QString &text, QPoint shadowAt, QRgb shadow, QPoint at, QRgb colour);
    QRect outlineRect() const;
    QRgb outlineColour() const;
    void drawRectangleOutline();
    void restoreFromCache(const QRect &outline);
    void showStatus();

    RectangleFit rectangleCheck() const;
    void setStartCorner(QPoint at);
    void stretch(QPoint at);
    void paint(MouseButton button, QPoint at);
    void confirmCreation();
    void confirmImport();
    // The name of a step made in the current mode ("Paint", "Create Sprite").
    QString stepName() const;

    SpriteProject &m_project;
    Dialogs &m_dialogs;
    AreaMode m_mode = AreaMode::Select;
    AreaRectangle m_rectangle;
    RectangleFit m_validity = RectangleFit::Refused;
    QImage m_screen;
    QImage m_cache;
    bool m_cacheValid = false;
    bool m_cacheDepth256 = false;
    int m_strokeButtons = 0; // edit-mode buttons held, each with a step open
};

} // namespace spritemason
