#pragma once

// Mouse events sent straight to a widget, as the window system would deliver
// them, and the event loop run once between them. The widget tests and the
// screenshot program drive the windows with these.

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace tilemason::testing {

inline void send(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

inline void press(QWidget *w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    send(w, QEvent::MouseButtonPress, at, button, button);
}

inline void moveHeld(QWidget *w, QPoint at, Qt::MouseButtons held = Qt::LeftButton)
{
    send(w, QEvent::MouseMove, at, Qt::NoButton, held);
}

inline void release(QWidget *w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    send(w, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

inline void click(QWidget *w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    press(w, at, button);
    release(w, at, button);
}

// Lets the queued upkeep run, as the event loop would between user events.
inline void settle()
{
    QCoreApplication::processEvents();
}

} // namespace tilemason::testing
