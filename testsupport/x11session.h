#pragma once

#include <QProcess>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

namespace mason::testing {

// A private X server with a window manager, for the tests of what only a real
// desktop does: placing, framing, resizing and maximising windows. Xvfb picks
// a free display number itself (-displayfd), so the tests never touch the
// machine's own display and several test programs may run at once; openbox
// runs with a configuration of its own, not the user's. Both end with the
// session.
class X11Session {
public:
    X11Session() = default;
    ~X11Session();
    X11Session(const X11Session &) = delete;
    X11Session &operator=(const X11Session &) = delete;

    // Starts the server with one screen of `screen` pixels and the window
    // manager, and returns once the window manager manages the screen.
    // False, with the reason in `error`, when either cannot be started.
    bool start(QSize screen, QString *error);

    // ":N", for DISPLAY.
    QString display() const { return m_display; }

    // What the X server reports for a window: its place and size on the
    // screen, and the frame the window manager drew around it
    // (_NET_FRAME_EXTENTS). Runs xwininfo and xprop, independent of Qt's own
    // bookkeeping; an invalid rectangle when the window is not known.
    struct Placement {
        QRect client; // the window itself, in screen coordinates
        QRect frame;  // with the frame, in screen coordinates
        bool operator==(const Placement &) const = default;
    };
    Placement placement(unsigned long window) const;

    // Has the window manager resize, move, maximise or restore the window as
    // if the user did it: runs wmctrl, which asks the window manager through
    // the desktop's own messages, with these arguments for the window ("-e",
    // "0,-1,-1,900,700"; "-b", "add,maximized_vert,maximized_horz").
    bool askWindowManager(unsigned long window, const QStringList &arguments) const;

    // The window's _NET_WM_STATE atoms as xprop names them
    // ("_NET_WM_STATE_MAXIMIZED_HORZ", ...), comma-separated.
    QString windowState(unsigned long window) const;

private:
    QString runTool(const QString &program, const QStringList &arguments) const;

    QTemporaryDir m_config;
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
};

} // namespace mason::testing
