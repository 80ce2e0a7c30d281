// tilemason's two windows on a real X server with a window manager (Xvfb and
// openbox, started for this program): where start-up puts them, and the tool
// window staying at the main window's right edge when the window manager
// resizes, maximises, restores and moves the main window. The geometries are
// read back from the X server, not from Qt.
#include "map_editor/tests/support/scriptedmapdialogs.h"
#include "testsupport/x11session.h"

#include "map_editor/ui/start.h"
#include "map_editor/ui/tools.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <functional>
#include <memory>

using namespace tilemason;
using mason::testing::X11Session;
using Placement = X11Session::Placement;

namespace {

const QSize ScreenSize(1280, 1024);

// The server, the window manager and the application on that display, for
// every test of the program. Listing the tests starts none of them.
class DesktopEnvironment : public ::testing::Environment {
public:
    DesktopEnvironment(int &argc, char **argv) : m_argc(argc), m_argv(argv) {}

    void SetUp() override
    {
        QString error;
        session = std::make_unique<X11Session>();
        ASSERT_TRUE(session->start(ScreenSize, &error)) << qPrintable(error);
        qputenv("DISPLAY", session->display().toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
        qunsetenv("WAYLAND_DISPLAY");
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
    }

    void TearDown() override
    {
        m_application.reset();
        session.reset();
    }

    static inline std::unique_ptr<X11Session> session;

private:
    int &m_argc;
    char **m_argv;
    std::unique_ptr<QApplication> m_application;
};

class TwoWindowsOnADesktop : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(DesktopEnvironment::session && qApp); }

    Placement mainWindow() const { return DesktopEnvironment::session->placement(start.winId()); }
    Placement toolWindow() const { return DesktopEnvironment::session->placement(start.tools()->winId()); }
    bool maximised() const
    {
        return DesktopEnvironment::session->windowState(start.winId()).contains("_NET_WM_STATE_MAXIMIZED_HORZ");
    }

    // The tool window's frame starts one pixel right of the main window's and
    // shares its top edge, as the X server reports them (once the window
    // manager has framed both).
    static bool glued(const Placement &main, const Placement &tools)
    {
        return main.frame.isValid() && tools.frame.isValid() && main.frame != main.client
            && tools.frame.left() == main.frame.right() + 1 && tools.frame.top() == main.frame.top();
    }

    // Runs the event loop until `done` holds and the tool window is glued to
    // the main window; the window manager answers in its own time.
    bool settleUntil(const std::function<bool(const Placement &main)> &done)
    {
        return QTest::qWaitFor(
            [&] {
                const Placement main = mainWindow();
                return done(main) && glued(main, toolWindow());
            },
            30000);
    }

    ScriptedDialogs dialogs;
    Start start{&dialogs};
};

TEST_F(TwoWindowsOnADesktop, StartUpPutsTheMainWindowTopLeftAndTheToolWindowAtItsRightEdge)
{
    ASSERT_TRUE(settleUntil([](const Placement &main) { return main.frame.topLeft() == QPoint(0, 0); }))
        << "main " << qPrintable(QDebug::toString(mainWindow().frame)) << ", tools "
        << qPrintable(QDebug::toString(toolWindow().frame));
    const Placement main = mainWindow();
    const Placement tools = toolWindow();
    EXPECT_EQ(main.frame.topLeft(), QPoint(0, 0));
    EXPECT_EQ(main.client.size(), start.size());
    EXPECT_EQ(tools.frame.topLeft(), QPoint(main.frame.right() + 1, 0));
    EXPECT_EQ(tools.client.width(), Tools::InnerWidth);
    EXPECT_EQ(tools.client.height(), main.client.height()) << "the tool window is as tall as the main window";
}

// Each step is done by the window manager, as the user would have it done
// (dragging an edge, the title bar's maximise and restore, moving), and one by
// the program (Cascade); afterwards the tool window sits at the main window's
// right edge and on the screen, without the pointer going near either window.
TEST_F(TwoWindowsOnADesktop, TheToolWindowFollowsResizeMaximiseRestoreAndMove)
{
    ASSERT_TRUE(settleUntil([](const Placement &) { return true; }));
    const X11Session &desktop = *DesktopEnvironment::session;
    const unsigned long window = start.winId();
    const QRect screen(QPoint(0, 0), ScreenSize);
    const auto windowManager = [&](const QStringList &arguments) {
        return [&desktop, window, arguments] { EXPECT_TRUE(desktop.askWindowManager(window, arguments)); };
    };
    const QString maximisedStates = QStringLiteral("maximized_vert,maximized_horz");
    const struct {
        const char *step;
        std::function<void()> act;
        std::function<bool(const Placement &main)> done;
    } steps[] = {
        {"right and bottom edges dragged out", windowManager({"-e", "0,-1,-1,900,700"}),
         [](const Placement &main) { return main.client.size() == QSize(900, 700); }},
        {"maximised", windowManager({"-b", "add," + maximisedStates}),
         [&](const Placement &main) { return maximised() && main.client.width() > 900; }},
        {"restored", windowManager({"-b", "remove," + maximisedStates}),
         [&](const Placement &main) { return !maximised() && main.client.size() == QSize(900, 700); }},
        {"left edge dragged in", windowManager({"-e", "0,150,-1,750,-1"}),
         [](const Placement &main) { return main.client.left() == 150 && main.client.width() == 750; }},
        {"moved", windowManager({"-e", "0,120,80,-1,-1"}),
         [](const Placement &main) { return main.client.topLeft() == QPoint(120, 80); }},
        {"Cascade", [&] { start.menuItem("mcascade")->trigger(); },
         [](const Placement &main) { return main.frame.topLeft() == QPoint(0, 0); }},
    };
    for (const auto &s : steps) {
        s.act();
        EXPECT_TRUE(settleUntil(s.done)) << s.step << ": main " << qPrintable(QDebug::toString(mainWindow().frame))
                                         << ", tools " << qPrintable(QDebug::toString(toolWindow().frame));
        const Placement tools = toolWindow();
        EXPECT_TRUE(screen.contains(tools.frame)) << s.step << ": the tool window is on the screen";
        EXPECT_EQ(tools.client.width(), Tools::InnerWidth) << s.step;
    }
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment(argc, argv));
    return RUN_ALL_TESTS();
}
