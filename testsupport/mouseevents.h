#pragma once

// Mouse events sent straight to a widget, as the window system would deliver
// them, and the event loop run once between them. The editors' widget tests
// and screenshot programs drive the windows with these: sending the events is
// deterministic, where QTest's mouse functions keep the held buttons in a
// global state that an aborted test leaves behind.

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace mason::testing {

inline void send(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, modifiers);
    QApplication::sendEvent(w, &event);
}

// A press of button; held are the buttons down afterwards (by default the
// pressed one alone).
inline void press(QWidget *w, QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::MouseButtons held = Qt::NoButton)
{
    send(w, QEvent::MouseButtonPress, at, button, held == Qt::NoButton ? Qt::MouseButtons(button) : held);
}

// A move with the held buttons down.
inline void move(QWidget *w, QPoint at, Qt::MouseButtons held = Qt::NoButton)
{
    send(w, QEvent::MouseMove, at, Qt::NoButton, held);
}

// A release of button; held are the buttons still down afterwards.
inline void release(QWidget *w, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                    Qt::MouseButtons held = Qt::NoButton)
{
    send(w, QEvent::MouseButtonRelease, at, button, held);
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

} // namespace mason::testing
