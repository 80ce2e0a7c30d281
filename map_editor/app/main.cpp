#include "ui/commandline.h"
#include "ui/start.h"

#include <QApplication>

#include <cstdio>

namespace {

QStringList argumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char **argv)
{
    using Action = tilemason::CommandLineRequest::Action;
    // --help and --version are answered before a display is needed.
    tilemason::CommandLineRequest request = tilemason::ParseCommandLine(argumentsOf(argc, argv));
    if (request.action == Action::Help || request.action == Action::Version) {
        std::fputs(qPrintable(request.text), stdout);
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tilemason"));
    // Qt's own options (-platform, -style, ...) are gone from the list now.
    request = tilemason::ParseCommandLine(QCoreApplication::arguments());
    if (request.action != Action::Run) {
        const bool failed = request.action == Action::UsageError;
        std::fputs(qPrintable(request.text), failed ? stderr : stdout);
        return failed ? 2 : 0;
    }
    tilemason::Start start;
    start.show();
    if (!request.mapFile.isEmpty())
        start.openMapFile(request.mapFile);
    return app.exec();
}
