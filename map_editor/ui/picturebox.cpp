/*
 * Implements the picture box. It paints the exposed part of an image it does not own, draws the
 * visible outlines on top, and passes each mouse press, move and release to its handler. Only the
 * left, right and middle buttons and Shift, Control and Alt are passed on.
 */
#include "map_editor/ui/picturebox.h"

#include <QMouseEvent>
#include <QPainter>

namespace tilemason {

PictureBox::PictureBox(const QImage *image, QColor background, QWidget *parent)
    : QWidget(parent), m_image(image), m_background(background)
{
    // Each paint fills its whole rectangle first, so Qt does not need to clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

namespace {

// The buttons and modifiers the editor's rules know of; the others (back,
// forward, keypad, meta) are left out as if not held.
Qt::MouseButtons known(Qt::MouseButtons buttons)
{
    return buttons & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton);
}

Qt::KeyboardModifiers known(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

} // namespace

void PictureBox::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), m_background);
    if (m_image)
        painter.drawImage(event->rect().topLeft(), *m_image, event->rect());
    for (const Outline &outline : outlines) {
        if (!outline.visible || outline.rect.isEmpty())
            continue;
        painter.setPen(outline.colour);
        painter.setBrush(Qt::NoBrush);
        // Shrunk by one because a one-pixel pen draws a rectangle one pixel wider and taller. An 8
        // x 8 outline at 0,0 therefore covers pixels 0 to 7.
        painter.drawRect(outline.rect.adjusted(0, 0, -1, -1));
    }
}

void PictureBox::mousePressEvent(QMouseEvent *event)
{
    if (onPress)
        onPress(known(pressGivesButtonState ? event->buttons() : Qt::MouseButtons(event->button())),
                known(event->modifiers()), event->position().x(), event->position().y());
}

void PictureBox::mouseMoveEvent(QMouseEvent *event)
{
    if (onMove)
        onMove(known(event->buttons()), known(event->modifiers()), event->position().x(), event->position().y());
}

void PictureBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (onRelease)
        onRelease(known(Qt::MouseButtons(event->button())), known(event->modifiers()), event->position().x(),
                  event->position().y());
}

} // namespace tilemason
