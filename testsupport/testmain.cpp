#include <gtest/gtest.h>
#if defined(MASON_TEST_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(MASON_TEST_GUI)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

// One application object for every test of a program. Built three times, for
// programs that need widgets, pictures and fonts, or only Qt's plug-ins (the
// GIF and JPEG readers are found through the application). Where there is a
// platform, the offscreen one is chosen before the application exists, so that
// test discovery at build time needs no display.
int main(int argc, char **argv)
{
#if defined(MASON_TEST_WIDGETS) || defined(MASON_TEST_GUI)
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
