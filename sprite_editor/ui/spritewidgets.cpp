/*
 * Qt widgets that paint pictures built elsewhere and pass mouse and key input on to AreaView or
 * SpriteProject. CSpriteAreaView copies only the repainted part of the area's screen image and
 * converts Qt buttons through buttonOf, so any button other than left, middle and right is
 * dropped. Palette and swatch clicks set the project's active button before they select a colour,
 * so the selection is made for the button that clicked. CBannerText keeps its own text, shadow and
 * press offset; a left press hides the shadow and shifts the layout until the release restores
 * both.
 */
#include "sprite_editor/ui/spritewidgets.h"

#include "sprite_editor/core/areaview.h"
#include "sprite_editor/core/spritedrawing.h"
#include "sprite_editor/core/spriteproject.h"
#include "sprite_editor/core/spritewindow.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <optional>

namespace spritemason {

namespace {

// Maps Qt's mouse buttons to the core's; any other button yields nothing, and the press handlers
// below then ignore the event.
std::optional<MouseButton> buttonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return MouseButton::Left;
    case Qt::MiddleButton: return MouseButton::Middle;
    case Qt::RightButton: return MouseButton::Right;
    default: return std::nullopt;
    }
}

} // namespace

CSpriteAreaView::CSpriteAreaView(AreaView &area, QWidget *parent) : QWidget(parent), m_area(area)
{
    // Qt does not erase the background before paintEvent, so the paint handler must cover what it
    // repaints.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Create and import mode follow the pointer without a button held.
    setMouseTracking(true);
    // A click gives the area keyboard focus, which lets it receive the Escape key handled below.
    setFocusPolicy(Qt::ClickFocus);
    // The right button belongs to the area; no context menu opens here.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void CSpriteAreaView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Copies just the dirty rectangle from the same coordinates of the area's screen image, so
    // that image is laid out in widget pixels.
    painter.drawImage(event->rect().topLeft(), m_area.screen(), event->rect());
}

void CSpriteAreaView::mousePressEvent(QMouseEvent *event)
{
    if (const auto button = buttonOf(event->button()))
        m_area.buttonDown(*button, event->position().toPoint());
}

void CSpriteAreaView::mouseReleaseEvent(QMouseEvent *event)
{
    if (const auto button = buttonOf(event->button()))
        m_area.buttonUp(*button, event->position().toPoint());
}

void CSpriteAreaView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a double click, not a press: only
    // the left button's has a meaning (a right double click after confirming
    // a creation must not paint into the new sprite).
    if (event->button() == Qt::LeftButton)
        m_area.leftDoubleClick(event->position().toPoint());
}

void CSpriteAreaView::mouseMoveEvent(QMouseEvent *event)
{
    // A move carries no single button, so the held buttons and modifiers go through as they are,
    // without buttonOf.
    m_area.mouseMove(event->position().toPoint(), event->buttons(), event->modifiers());
}

void CSpriteAreaView::keyPressEvent(QKeyEvent *event)
{
    // Escape is accepted here so it does not reach the parent window; every other key goes to
    // QWidget's default handling.
    if (event->key() == Qt::Key_Escape) {
        m_area.escapeKey();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

CCurrentSpriteView::CCurrentSpriteView(const SpriteProject &project, QWidget *parent)
    : QWidget(parent), m_project(project)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CCurrentSpriteView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, currentSpriteImage(m_project));
}

CPaletteView::CPaletteView(SpriteProject &project, QWidget *parent) : QWidget(parent), m_project(project)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void CPaletteView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Passes !m_startup, so the start-up view and the working view draw differently from the same
    // project.
    painter.drawImage(0, 0, paletteGridImage(m_project, !m_startup));
}

void CPaletteView::mousePressEvent(QMouseEvent *event)
{
    const auto button = buttonOf(event->button());
    // The start-up view ignores every press, and so does every unmapped button.
    if (m_startup || !button)
        return;
    // The MouseButton value is cast straight to the active-button index, so the enum's order is
    // the button numbering.
    m_project.setActiveButton(static_cast<int>(*button));
    const QPoint at = event->position().toPoint();
    m_project.SelectColour(paletteEntryAt(at.x(), at.y()));
    update();
}

CColourSwatch::CColourSwatch(SpriteProject &project, int button, QWidget *parent)
    : QWidget(parent), m_project(project), m_button(button)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void CColourSwatch::paintEvent(QPaintEvent *)
{
    // The swatch is drawn into an offscreen image of the widget's full size, then copied over the
    // whole widget.
    QImage image(size(), QImage::Format_RGB32);
    drawSwatch(image, swatchLookFor(m_project, m_button));
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

void CColourSwatch::mousePressEvent(QMouseEvent *event)
{
    if (!buttonOf(event->button()))
        return;
    m_project.setActiveButton(m_button);
    // Selects the colour the button already holds, after making that button the active one.
    m_project.SelectColour(m_project.buttonColour(m_button));
}

CBannerText::CBannerText(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CBannerText::setText(const QString &text)
{
    m_text = text;
    update();
}

void CBannerText::setShadow(bool shadow)
{
    m_shadow = shadow;
    update();
}

void CBannerText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    if (m_text.isEmpty())
        return;
    // The font and the text's top-left both come from fitBanner, which takes the press offset and
    // the shadow flag into account.
    const BannerLayout layout = fitBanner(m_text, size(), m_pressedOffset, m_shadow, m_weight);
    painter.setFont(layout.font);
    const QRect room(layout.textAt, QSize(width(), height()));
    // The shadow goes first, one pixel down and right, on an opaque banner-coloured background;
    // the text is then drawn over it with a transparent background.
    if (m_shadow) {
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(m_background);
        painter.setPen(m_shadowColour);
        painter.drawText(room.translated(1, 1), Qt::AlignLeft | Qt::AlignTop, m_text);
    }
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(m_textColour);
    painter.drawText(room, Qt::AlignLeft | Qt::AlignTop, m_text);
}

void CBannerText::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // The release restores this saved value, which overrides any setShadow call made while the
    // button is held.
    m_savedShadow = m_shadow;
    m_shadow = false;
    // The offset reaches fitBanner on the next paint and is reset to zero on release.
    m_pressedOffset = QPoint(1, 1);
    update();
}

void CBannerText::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_shadow = m_savedShadow;
    m_pressedOffset = QPoint(0, 0);
    update();
}

} // namespace spritemason
