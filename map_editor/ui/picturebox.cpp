#include "picturebox.h"

#include <QMouseEvent>
#include <QPainter>

namespace tilemason {

PictureBox::PictureBox(const QImage *image, QColor background, QWidget *parent)
    : QWidget(parent), m_image(image), m_background(background)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int PictureBox::buttonCode(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0)
        | (buttons & Qt::MiddleButton ? 4 : 0);
}

int PictureBox::shiftCode(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
        | (modifiers & Qt::AltModifier ? 4 : 0);
}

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
        painter.drawRect(outline.rect.adjusted(0, 0, -1, -1));
    }
}

void PictureBox::mousePressEvent(QMouseEvent *event)
{
    if (onPress)
        onPress(buttonCode(pressGivesButtonState ? event->buttons() : Qt::MouseButtons(event->button())), shiftCode(event->modifiers()), event->position().x(),
                event->position().y());
}

void PictureBox::mouseMoveEvent(QMouseEvent *event)
{
    if (onMove)
        onMove(buttonCode(event->buttons()), shiftCode(event->modifiers()), event->position().x(),
               event->position().y());
}

void PictureBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (onRelease)
        onRelease(buttonCode(event->button()), shiftCode(event->modifiers()), event->position().x(),
                  event->position().y());
}

} // namespace tilemason
