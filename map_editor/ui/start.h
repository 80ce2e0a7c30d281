#pragma once

#include "map_editor/core/editor.h"
#include "map_editor/ui/guard.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QScrollBar;

namespace tilemason {

class PictureBox;
class Tools;

// The main window: the map view with its scroll bars, frame and cell cursor,
// the menus, and the placement of the tool window beside it.
class Start : public QMainWindow {
    Q_OBJECT
public:
    // With no dialogs given the window asks through real Qt dialogs.
    explicit Start(Dialogs *dialogs = nullptr, QWidget *parent = nullptr);
    ~Start() override;

    Editor &editor() { return *m_editor; }
    MapDefines &state() { return m_editor->state; }
    Dialogs &dialogs() { return m_editor->dialogs; }
    Tools *tools() const { return m_tools; }
    // The view's persistent drawing (the client area's back image).
    const QImage &viewImage() const { return m_editor->view.surface; }
    PictureBox *mapView() const { return m_view; }
    // A menu item by its name ("new", "Zoomer2", "IDC_16x16", ...).
    QAction *menuItem(const QString &name) const;

    // Loads the map file named on the command line as File > Load does.
    void openMapFile(const QString &path);

    // Full redraw of the map.
    void RedrawMap();
    // Shows what the editor holds in both windows at once.
    void refresh();
    // Asks for the upkeep (the two windows' polls) to run once the current
    // event is done; many requests in one event run it once.
    void scheduleUpkeep();
    // Runs the upkeep now (the queued request does the same).
    void settle();

public slots:
    // File and map commands kept in start_commands.cpp.
    void NewMap();
    void SaveMap();
    void LoadMap();
    void exportC();
    void exportBitmap();
    void showProperties();
    void ShowAbout();

    void ArrangeWindows();
    void setZoom(int zoom);
    void setTileSize(int size);
    void ClearScreen();
    void NormalPaint();
    void QuitProgram();
    void undo();
    void redo();

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

protected:
    // Runs one command or event handler; an arithmetic error is reported
    // instead of ending the program. The upkeep follows.
    template <typename F> void guarded(F &&work);

private:
    void buildMenus();
    void buildEditMenu();
    void buildClientArea();
    // Asks about unsaved changes before the program ends; true to end it.
    bool mayQuit();
    // Closes both windows and ends the program without asking.
    void endProgram();
    void followWindowState();
    void placeToolsWindow();
    void leaveRoomForTools();
    // A window's place and size with its frame, and moving a window by its
    // frame's top-left corner.
    static QRect outerGeometry(const QWidget *window);
    static void placeFrame(QWidget *window, QPoint at);

    std::unique_ptr<Dialogs> m_ownDialogs;
    std::unique_ptr<Editor> m_editor;
    Tools *m_tools = nullptr;
    PictureBox *m_view = nullptr;
    QScrollBar *m_hscroll = nullptr;
    QScrollBar *m_vscroll = nullptr;
    bool m_upkeepQueued = false;
    bool m_quitting = false;
    bool m_syncing = false;
    // The main window is to be put at the top left once it is framed.
    bool m_placeWhenFramed = false;
    // Both windows' exposures reach eventFilter.
    bool m_watchingWindows = false;
};

template <typename F> void Start::guarded(F &&work)
{
    RunGuarded(m_editor->dialogs, std::forward<F>(work));
    scheduleUpkeep();
}

} // namespace tilemason
