/*
 * Builds the editor's main window and wires it to the Editor it owns and to a separate tool
 * window. Menu items, scroll bars and mouse events on the map picture box call into the editor
 * through guarded. The editor calls back through its hooks to arrange the windows, mirror
 * minimising, place the tool window and refresh. refresh copies the editor's title, scroll state,
 * menu checks, outlines and dirty area onto the widgets. Moves, resizes, state changes and exposes
 * each request one queued settle. Quitting goes through one path that asks about unsaved changes
 * once.
 */
#include "map_editor/ui/start.h"

#include "map_editor/ui/guard.h"
#include "map_editor/ui/picturebox.h"
#include "map_editor/ui/qtdialogs.h"
#include "map_editor/ui/tools.h"

#include "common/ui/historyactions.h"
#include "map_editor/core/filecommands.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include <algorithm>

namespace tilemason {

namespace {

// The pen pointer of the map view: a pencil whose tip, the hot spot, touches
// the pixel under it at the lower left.
QCursor penCursor()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The painter is moved to the hot spot (1, 30) and turned 45 degrees, so the pencil's axis
    // runs up and to the right from the tip at the origin. Along that axis the tip spans 0 to 8,
    // the body 8 to 30 and the end 30 to 35.
    p.translate(1, 30);
    p.rotate(-45);
    QPainterPath body;
    body.addRect(8, -3, 22, 6);
    p.fillPath(body, QColor(255, 215, 0));
    p.setPen(QPen(Qt::black, 1));
    p.drawPath(body);
    QPainterPath tip;
    tip.moveTo(0, 0);
    tip.lineTo(8, -3);
    tip.lineTo(8, 3);
    tip.closeSubpath();
    p.fillPath(tip, QColor(240, 220, 180));
    p.drawPath(tip);
    p.fillRect(QRectF(30, -3, 5, 6), QColor(230, 120, 140));
    p.end();
    return QCursor(pixmap, 1, 30);
}

QAction *item(QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut = {},
              bool enabled = true)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    action->setEnabled(enabled);
    return action;
}

QMenu *submenu(QMenu *menu, const char *name, const QString &caption)
{
    QMenu *sub = menu->addMenu(caption);
    sub->setObjectName(QString::fromLatin1(name));
    // The menu's action gets the name too, so menuItem, which searches for QAction children, finds
    // a submenu by its menu's name.
    sub->menuAction()->setObjectName(QString::fromLatin1(name));
    return sub;
}

} // namespace

Start::Start(Dialogs *dialogs, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Start"));
    // Without injected dialogs, the window makes and owns a QtDialogs for itself; a given one is
    // only borrowed.
    if (!dialogs) {
        m_ownDialogs = std::make_unique<QtDialogs>(this);
        dialogs = m_ownDialogs.get();
    }
    // The editor must exist before the menus and the client area are built, because the Edit menu
    // follows its history and the map view draws its surface.
    m_editor = std::make_unique<Editor>(*dialogs);
    buildMenus();
    buildClientArea();
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    // The tool window has no parent, and the destructor deletes it. Its callback only schedules
    // upkeep, so a burst of changes there settles once. matchHeight reads the main window's size
    // hint, so it comes after the client area is built.
    m_tools = new Tools(*m_editor, [this] { scheduleUpkeep(); });
    m_tools->matchHeight(sizeHint().height());

    // The hooks are set before Editor::Start so that start-up can arrange, place and refresh the
    // windows through them.
    m_editor->hooks.arrangeWindows = [this] { ArrangeWindows(); };
    m_editor->hooks.followWindowState = [this] { followWindowState(); };
    m_editor->hooks.placeToolsWindow = [this] { placeToolsWindow(); };
    m_editor->hooks.showNow = [this] { refresh(); };
    guarded([&] { m_editor->Start(); });
    m_view->setCursor(penCursor());
    refresh();
}

Start::~Start()
{
    // The hooks capture this. Clearing them first keeps the editor, a member destroyed after this
    // body, from calling into a window being torn down. The tool window is deleted while the
    // editor it refers to still exists.
    m_editor->hooks = {};
    delete m_tools;
}

QAction *Start::menuItem(const QString &name) const
{
    // Searches all descendants by object name and returns null when no action has that name.
    // Callers dereference the result for names made in buildMenus.
    return findChild<QAction *>(name);
}

void Start::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mfile"));
    connect(item(file, "new", QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N)), &QAction::triggered, this,
            &Start::NewMap);
    connect(item(file, "save", QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S)), &QAction::triggered, this,
            &Start::SaveMap);
    connect(item(file, "load", QStringLiteral("&Load"), QKeySequence(Qt::CTRL | Qt::Key_L)), &QAction::triggered, this,
            &Start::LoadMap);
    QMenu *fileTools = submenu(file, "IDC_TOOLS", QStringLiteral("Tools"));
    connect(item(fileTools, "IDC_EXPORT_BITMAP", QStringLiteral("Export to Bitmap")), &QAction::triggered, this,
            &Start::exportBitmap);
    connect(item(fileTools, "export", QStringLiteral("Export to C"), QKeySequence(Qt::CTRL | Qt::Key_E)),
            &QAction::triggered, this, &Start::exportC);
    connect(item(file, "properties", QStringLiteral("&Properties"), QKeySequence(Qt::CTRL | Qt::Key_P)),
            &QAction::triggered, this, &Start::showProperties);
    file->addSeparator()->setObjectName(QStringLiteral("mline1"));
    connect(item(file, "mexit", QStringLiteral("E&xit"), QKeySequence(Qt::CTRL | Qt::Key_X)), &QAction::triggered, this,
            &Start::QuitProgram);

    buildEditMenu();

    QMenu *map = menuBar()->addMenu(QStringLiteral("&Map"));
    map->setObjectName(QStringLiteral("mmap"));
    connect(item(map, "clear", QStringLiteral("Clear Sc&reen"), QKeySequence(Qt::CTRL | Qt::Key_R)),
            &QAction::triggered, this, &Start::ClearScreen);
    item(map, "fillscreen", QStringLiteral("&Fill Screen w/Selected Tile"), QKeySequence(Qt::CTRL | Qt::Key_F), false);
    item(map, "alltiles", QStringLiteral("&Fill Screen w/All Tiles"), {}, false);

    QMenu *tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("mtools"));
    QAction *normal = item(tools, "normal", QStringLiteral("&Normal Paint"), QKeySequence(Qt::Key_F1));
    normal->setCheckable(true);
    normal->setChecked(true);
    connect(normal, &QAction::triggered, this, &Start::NormalPaint);
    QAction *bucket = item(tools, "paintbuck", QStringLiteral("&Paint Bucket"), QKeySequence(Qt::Key_F2), false);
    bucket->setCheckable(true);
    QMenu *tileSize = submenu(tools, "IDC_TileSize", QStringLiteral("TileSize"));
    QAction *size8 = item(tileSize, "IDC_8x8", QStringLiteral("8x8"));
    QAction *size16 = item(tileSize, "IDC_16x16", QStringLiteral("16x16"));
    size8->setCheckable(true);
    size16->setCheckable(true);
    size8->setChecked(true);
    // The two sizes are not in an action group. refresh sets both checks from the editor's tile
    // size, so only the matching one stays checked.
    connect(size8, &QAction::triggered, this, [this] { setTileSize(8); });
    connect(size16, &QAction::triggered, this, [this] { setTileSize(16); });

    QMenu *windows = menuBar()->addMenu(QStringLiteral("&Windows"));
    windows->setObjectName(QStringLiteral("mwindows"));
    connect(item(windows, "mcascade", QStringLiteral("&Cascade"), QKeySequence(Qt::CTRL | Qt::Key_C)),
            &QAction::triggered, this, &Start::ArrangeWindows);
    QMenu *zoom = submenu(windows, "ZoomMenu", QStringLiteral("&Zoom"));
    // Zoomer1 to Zoomer4 pass their factor, 1 to 4, to setZoom.
    for (int i = 1; i <= 4; ++i) {
        const QByteArray name = "Zoomer" + QByteArray::number(i);
        QAction *zoomer = item(zoom, name.constData(), QStringLiteral("x%1").arg(i));
        zoomer->setProperty("index", i);
        connect(zoomer, &QAction::triggered, this, [this, i] { setZoom(i); });
    }

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    item(help, "gethelpfile", QStringLiteral("&Instruction Manual"), {}, false);
    help->addSeparator()->setObjectName(QStringLiteral("dummi"));
    QAction *about = item(help, "aboutbox", QStringLiteral("&About"));
    about->setProperty("index", 1001);
    connect(about, &QAction::triggered, this, &Start::ShowAbout);
}

void Start::buildEditMenu()
{
    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("medit"));
    QAction *undo = item(edit, "undo", QStringLiteral("&Undo"));
    QAction *redo = item(edit, "redo", QStringLiteral("&Redo"));
    mason::followHistory(m_editor->history, undo, redo);
    // The keys also work while the tool window has the focus.
    undo->setShortcutContext(Qt::ApplicationShortcut);
    redo->setShortcutContext(Qt::ApplicationShortcut);
    connect(undo, &QAction::triggered, this, &Start::undo);
    connect(redo, &QAction::triggered, this, &Start::redo);
}

void Start::buildClientArea()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(MapView::ClientWidth, MapView::ClientHeight);
    setCentralWidget(client);
    MapView &view = m_editor->view;

    // The picture box reads the view's surface through a pointer. What the editor paints there
    // appears once refresh hands the dirty area to Qt.
    m_view = new PictureBox(&view.surface, QColor(MapView::Background), client);
    m_view->setObjectName(QStringLiteral("MapView"));
    m_view->setGeometry(0, 0, MapView::ClientWidth, MapView::ClientHeight);
    m_view->setMouseTracking(true);
    m_view->pressGivesButtonState = true;
    // refresh finds the map frame at index 0 and the cell cursor at index 1, so this order must
    // stay.
    m_view->outlines.push_back({QRect(), palette().color(QPalette::WindowText)}); // mapFrame
    m_view->outlines.push_back({QRect(), QColor(view.cellCursorColour)});         // cellCursor
    // Press and move share this handler, which passes the buttons held and the position; modifiers
    // are dropped.
    auto pointer = [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers, double x, double y) {
        guarded([&] { m_editor->view.pointer(buttons, x, y); });
    };
    m_view->onPress = pointer;
    m_view->onMove = pointer;
    m_view->onRelease = [this](Qt::MouseButtons button, Qt::KeyboardModifiers, double, double) {
        guarded([&] { m_editor->pointerUp(button); });
    };

    m_hscroll = new QScrollBar(Qt::Horizontal, client);
    m_hscroll->setObjectName(QStringLiteral("HScroll1"));
    m_hscroll->setGeometry(0, 512, 625, 17);
    m_vscroll = new QScrollBar(Qt::Vertical, client);
    m_vscroll->setObjectName(QStringLiteral("VScroll1"));
    m_vscroll->setGeometry(624, 0, 17, 513);
    for (QScrollBar *bar : {m_hscroll, m_vscroll}) {
        bar->setPageStep(4);
        // refresh sets these values itself. m_syncing keeps those changes from being reported back
        // to the editor as scrolling by the user.
        connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
            if (!m_syncing)
                guarded([&] { m_editor->view.scrollBarChanged(bar->orientation(), value); });
        });
    }
    auto *corner = new QWidget(client);
    corner->setObjectName(QStringLiteral("Picture1"));
    corner->setGeometry(624, 512, 17, 17);
    // Fills the square where the two scroll bars meet with a fixed grey.
    corner->setAutoFillBackground(true);
    QPalette grey = corner->palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    corner->setPalette(grey);
}

void Start::RedrawMap()
{
    guarded([&] { m_editor->RedrawMap(); });
}

void Start::refresh()
{
    m_syncing = true;
    setWindowTitle(m_editor->title);
    const MapView &view = m_editor->view;
    const MapDefines &d = m_editor->state;
    ShowScrollBar(m_hscroll, view.horizontalScroll, d.ScrollX);
    ShowScrollBar(m_vscroll, view.verticalScroll, d.ScrollY);

    menuItem(QStringLiteral("IDC_8x8"))->setChecked(d.TileSize == 8);
    menuItem(QStringLiteral("IDC_16x16"))->setChecked(d.TileSize == 16);
    menuItem(QStringLiteral("normal"))->setChecked(d.CurrentTool == PaintTool::NormalPaint);

    PictureBox::Outline &border = m_view->outlines[0];
    PictureBox::Outline &cursor = m_view->outlines[1];
    const QRect borderRect(QPoint(0, 0), view.mapFrame);
    // Both the old and the new outline areas are repainted, but only when an outline changed. This
    // erases the old frame or cursor and draws the new one. Each area is one pixel larger than its
    // rectangle.
    if (border.rect != borderRect || cursor.rect != view.cellCursor || cursor.colour != QColor(view.cellCursorColour)) {
        m_view->update(border.rect.adjusted(0, 0, 1, 1));
        m_view->update(cursor.rect.adjusted(0, 0, 1, 1));
        border.rect = borderRect;
        cursor.rect = view.cellCursor;
        cursor.colour = QColor(view.cellCursorColour);
        m_view->update(border.rect.adjusted(0, 0, 1, 1));
        m_view->update(cursor.rect.adjusted(0, 0, 1, 1));
    }
    // The dirty area goes to Qt once and is then cleared, so the next refresh repaints only what
    // changed since.
    if (!view.dirty.isEmpty()) {
        m_view->update(view.dirty);
        m_editor->view.dirty = QRect();
    }
    m_syncing = false;
    // Skipped when no tool window exists.
    if (m_tools)
        m_tools->refresh();
}

void Start::scheduleUpkeep()
{
    // Any number of requests before settle runs become one queued call. settle clears the flag
    // first, so a request made while settling queues another call.
    if (m_upkeepQueued)
        return;
    m_upkeepQueued = true;
    QMetaObject::invokeMethod(this, &Start::settle, Qt::QueuedConnection);
}

void Start::settle()
{
    m_upkeepQueued = false;
    // Here RunGuarded is given the editor's dialogs directly. The window is refreshed even if
    // settling threw.
    RunGuarded(m_editor->dialogs, [&] { m_editor->settle(); });
    refresh();
}

void Start::ArrangeWindows()
{
    if (!m_tools)
        return;
    // Each window is placed before it is shown, so that the window manager
    // gets the place as a request instead of choosing one (openbox puts a
    // window that asks for no place in the middle of the screen).
    placeFrame(m_tools, QPoint(outerGeometry(this).width() + 1, 0));
    m_tools->show();
    placeFrame(this, QPoint(0, 0));
    show();
    // Until the window manager has framed the main window nobody knows how
    // thick the frame is, and the window manager keeps the window itself, not
    // its frame, at the place asked for: the place is asked for once more
    // when the framed window first shows.
    if (!windowHandle()->isExposed())
        m_placeWhenFramed = true;
    // The filters go on the windows' QWindow handles, where Expose is delivered, and are installed
    // only once.
    if (!m_watchingWindows) {
        m_watchingWindows = true;
        windowHandle()->installEventFilter(this);
        m_tools->windowHandle()->installEventFilter(this);
    }
}

QRect Start::outerGeometry(const QWidget *window)
{
    // The window system's answer, with the frame as it is now: the widget's
    // own copy of the frame is only refreshed when the window moves.
    if (const QWindow *handle = window->windowHandle())
        return handle->frameGeometry();
    return window->frameGeometry();
}

void Start::placeFrame(QWidget *window, QPoint at)
{
    // Before the window exists on the screen its frame is unknown (taken as
    // none); afterwards the window itself is placed inside the frame. Both
    // ask the window manager for the window's own place (static gravity),
    // which every window manager honours alike.
    QWindow *handle = window->windowHandle();
    if (!handle || !handle->handle()) {
        window->move(at);
        return;
    }
    const QMargins frame = handle->frameMargins();
    // With frame margins of 4 left and 24 top, a frame wanted at (0, 0) places the window at (4,
    // 24).
    handle->setPosition(at + QPoint(frame.left(), frame.top()));
}

bool Start::eventFilter(QObject *watched, QEvent *event)
{
    // A window shown anew (framed, restored, on another desktop): the tool
    // window is put back at the main window's right edge.
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) {
        if (m_placeWhenFramed) {
            m_placeWhenFramed = false;
            // Asked for again only when the frame did not land at the corner.
            if (outerGeometry(this).topLeft() != QPoint(0, 0))
                placeFrame(this, QPoint(0, 0));
        }
        // Exposing either window only schedules upkeep here.
        scheduleUpkeep();
    } else if (event->type() == QEvent::Expose && m_tools && watched == m_tools->windowHandle()) {
        scheduleUpkeep();
    }
    return QMainWindow::eventFilter(watched, event);
}

void Start::followWindowState()
{
    const bool minimised = isMinimized();
    // Only the minimised bit is changed; the tool window's other state flags are kept.
    if (minimised != m_tools->isMinimized())
        m_tools->setWindowState(minimised ? (m_tools->windowState() | Qt::WindowMinimized)
                                          : (m_tools->windowState() & ~Qt::WindowMinimized));
}

void Start::placeToolsWindow()
{
    // Nothing is moved or resized while the main window is minimised.
    if (isMinimized())
        return;
    leaveRoomForTools();
    const QRect outer = outerGeometry(this);
    // The target is the main window's outer right edge, at its outer top. A frame at x 0 that is
    // 650 wide gives x 650.
    const QPoint target(outer.x() + outer.width(), outer.y());
    // The tool window is asked to move only when its frame is somewhere else.
    if (outerGeometry(m_tools).topLeft() != target)
        placeFrame(m_tools, target);
}

void Start::leaveRoomForTools()
{
    // The main window grows, and is maximised, only as far as leaves the tool
    // window room beside it on the screen: a maximised main window the width
    // of the screen would push the tool window off it, out of reach.
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    const int frameWidth = outerGeometry(this).width() - width();
    // With 1920 pixels available, a tool frame 300 wide and 16 pixels of main frame, 1604 remain
    // for the main window's content.
    const int room = screen->availableGeometry().width() - outerGeometry(m_tools).width() - frameWidth;
    // Never below the main window's minimum width, even when that leaves the tool window less
    // room.
    const int widest = std::max(room, minimumWidth());
    if (maximumWidth() != widest)
        setMaximumWidth(widest);
}

void Start::setZoom(int zoom)
{
    guarded([&] { m_editor->setZoom(zoom); });
}

void Start::setTileSize(int size)
{
    guarded([&] { m_editor->setTileSize(size); });
}

void Start::ClearScreen()
{
    guarded([&] { m_editor->ClearMap(); });
}

void Start::NormalPaint()
{
    guarded([&] { m_editor->normalPaint(); });
    menuItem(QStringLiteral("paintbuck"))->setChecked(false);
    m_view->setCursor(penCursor());
}

void Start::undo()
{
    guarded([&] { m_editor->undo(); });
}

void Start::redo()
{
    guarded([&] { m_editor->redo(); });
}

bool Start::mayQuit()
{
    bool quit = false;
    // An exception from saveChangesFirst is reported and leaves quit false, so the program stays
    // open.
    RunGuarded(m_editor->dialogs, [&] { quit = saveChangesFirst(*m_editor); });
    scheduleUpkeep();
    return quit;
}

void Start::QuitProgram()
{
    // While quitting is already under way, a further Exit does nothing.
    if (m_quitting || !mayQuit())
        return;
    endProgram();
}

void Start::endProgram()
{
    // Set before close() so that closeEvent accepts without asking a second time.
    m_quitting = true;
    if (m_tools) {
        m_tools->allowClose();
        m_tools->close();
    }
    close();
    QCoreApplication::quit();
}

void Start::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    scheduleUpkeep();
}

void Start::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // A resize from the right or bottom edge moves no corner: only the size
    // tells that the right edge went elsewhere.
    scheduleUpkeep();
}

void Start::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Minimising, restoring and maximising all arrive here as WindowStateChange.
    if (event->type() == QEvent::WindowStateChange)
        scheduleUpkeep();
}

void Start::closeEvent(QCloseEvent *event)
{
    // The close box asks about unsaved changes as Exit does; Cancel keeps
    // the window open.
    if (!m_quitting && !mayQuit()) {
        event->ignore();
        return;
    }
    event->accept();
    // When endProgram started this close, it is not called again.
    if (!m_quitting)
        endProgram();
}

} // namespace tilemason
